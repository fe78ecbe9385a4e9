// The kernel's doubly linked lists: circular, with an end marker that holds
// the largest item value, sorted by item value where inserted with
// vListInsert. Every list the scheduler and the kernel objects keep (ready,
// delayed, suspended, event lists) is one of these.
//
// Not thread-safe and not interrupt-safe on their own: callers hold a
// critical section or suspend the scheduler, as the kernel does.
#pragma once

#include "FreeRTOS.h"

#ifdef __cplusplus
extern "C" {
#endif

struct xLIST;

struct xLIST_ITEM {
  TickType_t xItemValue;
  struct xLIST_ITEM *pxNext;
  struct xLIST_ITEM *pxPrevious;
  void *pvOwner;
  struct xLIST *pxContainer;
};
typedef struct xLIST_ITEM ListItem_t;

struct xMINI_LIST_ITEM {
  TickType_t xItemValue;
  struct xLIST_ITEM *pxNext;
  struct xLIST_ITEM *pxPrevious;
};
typedef struct xMINI_LIST_ITEM MiniListItem_t;

typedef struct xLIST {
  volatile UBaseType_t uxNumberOfItems;
  ListItem_t *pxIndex;
  MiniListItem_t xListEnd;
} List_t;

#define listSET_LIST_ITEM_OWNER(item, owner) ((item)->pvOwner = (void *)(owner))
#define listGET_LIST_ITEM_OWNER(item) ((item)->pvOwner)
#define listSET_LIST_ITEM_VALUE(item, value) ((item)->xItemValue = (value))
#define listGET_LIST_ITEM_VALUE(item) ((item)->xItemValue)
#define listGET_ITEM_VALUE_OF_HEAD_ENTRY(list) (((list)->xListEnd).pxNext->xItemValue)
#define listGET_HEAD_ENTRY(list) (((list)->xListEnd).pxNext)
#define listGET_NEXT(item) ((item)->pxNext)
#define listGET_END_MARKER(list) ((ListItem_t const *)(&((list)->xListEnd)))
#define listLIST_IS_EMPTY(list) (((list)->uxNumberOfItems == (UBaseType_t)0) ? pdTRUE : pdFALSE)
#define listCURRENT_LIST_LENGTH(list) ((list)->uxNumberOfItems)
#define listLIST_ITEM_CONTAINER(item) ((item)->pxContainer)
#define listIS_CONTAINED_WITHIN(list, item) (((item)->pxContainer == (list)) ? pdTRUE : pdFALSE)
#define listLIST_IS_INITIALISED(list) ((list)->xListEnd.xItemValue == portMAX_DELAY)
#define listGET_OWNER_OF_HEAD_ENTRY(list) (((list)->xListEnd).pxNext->pvOwner)

// Advances the list's index (round robin) and stores the owner of the next
// item, skipping the end marker.
#define listGET_OWNER_OF_NEXT_ENTRY(tcb, list)                                   \
  do {                                                                           \
    List_t *const pxConstList_ = (list);                                         \
    pxConstList_->pxIndex = pxConstList_->pxIndex->pxNext;                       \
    if ((void *)pxConstList_->pxIndex == (void *)&(pxConstList_->xListEnd)) {    \
      pxConstList_->pxIndex = pxConstList_->pxIndex->pxNext;                     \
    }                                                                            \
    (tcb) = pxConstList_->pxIndex->pvOwner;                                      \
  } while (0)

void vListInitialise(List_t *list);
void vListInitialiseItem(ListItem_t *item);
// Inserts in item-value order; equal values keep arrival order.
void vListInsert(List_t *list, ListItem_t *item);
// Inserts so that the item is the last one listGET_OWNER_OF_NEXT_ENTRY
// reaches (just before the index).
void vListInsertEnd(List_t *list, ListItem_t *item);
// Removes the item from its list; returns the items left there.
UBaseType_t uxListRemove(ListItem_t *item);

#ifdef __cplusplus
}
#endif
