// The kernel's list operations (see list.h).
#include "list.h"

// The end marker links to itself and holds the largest value, so an empty list is already a closed
// ring.
void vListInitialise(List_t *list) {
  list->pxIndex = (ListItem_t *)&list->xListEnd;
  list->xListEnd.xItemValue = portMAX_DELAY;
  list->xListEnd.pxNext = (ListItem_t *)&list->xListEnd;
  list->xListEnd.pxPrevious = (ListItem_t *)&list->xListEnd;
  list->uxNumberOfItems = 0;
}

void vListInitialiseItem(ListItem_t *item) { item->pxContainer = NULL; }

// Ignores the item's value: linking just before pxIndex makes it the last one a walk from there
// reaches.
void vListInsertEnd(List_t *list, ListItem_t *item) {
  ListItem_t *const index = list->pxIndex;
  item->pxNext = index;
  item->pxPrevious = index->pxPrevious;
  index->pxPrevious->pxNext = item;
  index->pxPrevious = item;
  item->pxContainer = list;
  list->uxNumberOfItems++;
}

void vListInsert(List_t *list, ListItem_t *item) {
  const TickType_t value = item->xItemValue;
  ListItem_t *iterator;
  if (value == portMAX_DELAY) {
    // Goes last: the end marker holds the same value and must stay last.
    iterator = list->xListEnd.pxPrevious;
  } else {
    // Stops at the marker at the latest, since value is below portMAX_DELAY here. `<=` passes
    // equals: a new 5 in 3, 5, 8 lands after the old 5.
    for (iterator = (ListItem_t *)&list->xListEnd; iterator->pxNext->xItemValue <= value;
         iterator = iterator->pxNext) {
    }
  }
  item->pxNext = iterator->pxNext;
  item->pxNext->pxPrevious = item;
  item->pxPrevious = iterator;
  iterator->pxNext = item;
  item->pxContainer = list;
  list->uxNumberOfItems++;
}

// The item must be in a list, as its container is dereferenced unchecked. Returns how many items
// remain.
UBaseType_t uxListRemove(ListItem_t *item) {
  List_t *const list = item->pxContainer;
  item->pxNext->pxPrevious = item->pxPrevious;
  item->pxPrevious->pxNext = item->pxNext;
  // Steps back so that advancing pxIndex next reaches the removed item's successor.
  if (list->pxIndex == item) list->pxIndex = item->pxPrevious;
  item->pxContainer = NULL;
  list->uxNumberOfItems--;
  return list->uxNumberOfItems;
}
