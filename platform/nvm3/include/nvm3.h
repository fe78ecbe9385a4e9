// NVM3: a key-value object store in NOR flash, with NVM3's API, object
// kinds and error codes. Objects are data (0 to NVM3_MAX_OBJECT_SIZE bytes)
// or 32-bit counters, under 20-bit keys.
//
// Every call brackets its work with nvm3_lockBegin()/nvm3_lockEnd(), which
// the firmware supplies (nvm3_lock.h). No call is interrupt-safe: they may
// program or erase flash and the lock may block.
//
// Writes are power-cut safe: an interrupted write, delete or reclamation
// leaves the object with its old or its new value, and the next open
// restores a consistent store. How the flash is laid out to achieve that is
// described in src/nvm3_format.h.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class FlashDriver;
extern "C" {
#else
typedef struct FlashDriver FlashDriver;
#endif

typedef uint32_t Ecode_t;
typedef uint32_t nvm3_ObjectKey_t;

#define ECODE_NVM3_OK 0u
#define ECODE_EMDRV_NVM3_BASE 0xF000E000u
#define ECODE_NVM3_ERR_SIZE_TOO_SMALL (ECODE_EMDRV_NVM3_BASE | 0x02u)
#define ECODE_NVM3_ERR_PAGE_SIZE_NOT_SUPPORTED (ECODE_EMDRV_NVM3_BASE | 0x04u)
#define ECODE_NVM3_ERR_STORAGE_FULL (ECODE_EMDRV_NVM3_BASE | 0x06u)
#define ECODE_NVM3_ERR_NOT_OPENED (ECODE_EMDRV_NVM3_BASE | 0x07u)
#define ECODE_NVM3_ERR_OPENED_WITH_OTHER_PARAMETERS (ECODE_EMDRV_NVM3_BASE | 0x08u)
#define ECODE_NVM3_ERR_PARAMETER (ECODE_EMDRV_NVM3_BASE | 0x09u)
#define ECODE_NVM3_ERR_KEY_INVALID (ECODE_EMDRV_NVM3_BASE | 0x0Au)
#define ECODE_NVM3_ERR_KEY_NOT_FOUND (ECODE_EMDRV_NVM3_BASE | 0x0Bu)
#define ECODE_NVM3_ERR_OBJECT_IS_NOT_DATA (ECODE_EMDRV_NVM3_BASE | 0x0Cu)
#define ECODE_NVM3_ERR_OBJECT_IS_NOT_A_COUNTER (ECODE_EMDRV_NVM3_BASE | 0x0Du)
#define ECODE_NVM3_ERR_ERASE_FAILED (ECODE_EMDRV_NVM3_BASE | 0x0Eu)
#define ECODE_NVM3_ERR_WRITE_DATA_SIZE (ECODE_EMDRV_NVM3_BASE | 0x0Fu)
#define ECODE_NVM3_ERR_WRITE_FAILED (ECODE_EMDRV_NVM3_BASE | 0x10u)
#define ECODE_NVM3_ERR_READ_DATA_SIZE (ECODE_EMDRV_NVM3_BASE | 0x11u)
#define ECODE_NVM3_ERR_READ_FAILED (ECODE_EMDRV_NVM3_BASE | 0x12u)
#define ECODE_NVM3_ERR_ADDRESS_RANGE (ECODE_EMDRV_NVM3_BASE | 0x17u)

#define NVM3_OBJECTTYPE_DATA 0u
#define NVM3_OBJECTTYPE_COUNTER 1u

#define NVM3_KEY_MIN 0x00000u
#define NVM3_KEY_MAX 0xFFFFFu

// The largest data object: an object never spans two flash pages, and a
// 4 KiB page also carries a page header, the object's header and room for
// one bookkeeping record (16 bytes each).
#define NVM3_MAX_OBJECT_SIZE 4048u

// Most pages one instance can span (40 KB of 4 KiB pages is 10).
#define NVM3_MAX_PAGES 32u

// One entry of an instance's object index: where the newest record of a
// live object starts.
typedef struct {
  nvm3_ObjectKey_t key;
  uint32_t address;
} nvm3_IndexEntry_t;

// Where an instance lives and the memory it may use.
typedef struct {
  uint32_t nvmAdr;     // flash address of the region; a sector boundary
  size_t nvmSize;      // bytes; a multiple of the sector size, 3 sectors at least
  FlashDriver *flash;  // the device holding the region
  // The index must hold every live object: a write of a new key when it
  // is full fails with ECODE_NVM3_ERR_STORAGE_FULL.
  nvm3_IndexEntry_t *indexPtr;
  size_t indexEntryCount;
} nvm3_Init_t;

// An instance. Its fields belong to the implementation; callers allocate
// it zeroed (static storage, or `= {}`) and pass its address.
typedef struct {
  bool isOpen;
  nvm3_Init_t init;
  uint32_t pageSize;
  uint32_t pageCount;
  uint32_t pageSeq[NVM3_MAX_PAGES];  // 0: the page is erased
  uint32_t activePage;               // NVM3_MAX_PAGES: none yet
  uint32_t writeOffset;              // next record in the active page
  uint32_t lastSeq;                  // highest sequence number ever used
  uint32_t erasedPages;
  uint32_t liveBytes;  // flash taken by the live objects' newest records
  size_t indexUsed;
  bool needsRescan;  // a flash operation failed: rebuild from flash first
  // What the last rebuild from flash found damaged and left out.
  uint32_t damagedPages;  // erased: no valid page header, not erased
  uint32_t damagedAreas;  // passed over in a kept page (records or space)
} nvm3_Handle_t;

// Every call below: thread-safe through nvm3_lockBegin()/nvm3_lockEnd(),
// which it takes once and releases before returning (so a caller must not
// hold the firmware's NVM3 lock around it); not interrupt-safe.

// Opens the store in `init`'s region: rebuilds the index from the flash
// and repairs what a power cut left (erasing dead pages). Opening an open
// handle again with the same parameters succeeds without work; with other
// parameters it gives ECODE_NVM3_ERR_OPENED_WITH_OTHER_PARAMETERS.
Ecode_t nvm3_open(nvm3_Handle_t *h, const nvm3_Init_t *init);
// What the open (or the last rebuild from flash) found damaged and
// discarded: pages without a valid header that were not erased (erased
// now, with whatever they held), and areas of kept pages that are neither
// intact records nor erased space (records or bytes the store passed over).
// Pages retired by the store itself and unfinished reclamations are its
// own recovery from a power cut and are not counted. Either pointer may be
// null.
Ecode_t nvm3_getDamage(nvm3_Handle_t *h, uint32_t *pages, uint32_t *areas);
// Closes the handle; the flash is left as it is.
Ecode_t nvm3_close(nvm3_Handle_t *h);

// Stores `len` bytes under `key` as a data object, replacing any object of
// that key (data or counter). A full store gives ECODE_NVM3_ERR_STORAGE_FULL.
Ecode_t nvm3_writeData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, const void *value, size_t len);
// Reads the first `len` bytes of a data object; more than it holds gives
// ECODE_NVM3_ERR_READ_DATA_SIZE.
Ecode_t nvm3_readData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, void *value, size_t len);
// Reads `len` bytes from offset `ofs` of a data object; a range beyond its
// end gives ECODE_NVM3_ERR_READ_DATA_SIZE.
Ecode_t nvm3_readPartialData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, void *value, size_t ofs,
                             size_t len);
// The object's kind (NVM3_OBJECTTYPE_*) and size in bytes (4 for counters).
Ecode_t nvm3_getObjectInfo(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *type, size_t *len);
// Removes the object; ECODE_NVM3_ERR_KEY_NOT_FOUND when there is none.
Ecode_t nvm3_deleteObject(nvm3_Handle_t *h, nvm3_ObjectKey_t key);

// Counters: a write creates or replaces; read and increment need an
// existing counter. Increment wraps at 2^32; `newValue` may be null.
Ecode_t nvm3_writeCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t value);
Ecode_t nvm3_readCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *value);
Ecode_t nvm3_incrementCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *newValue);

// Deletes every object of the instance, all or nothing across a power cut.
Ecode_t nvm3_eraseAll(nvm3_Handle_t *h);

// Space reclamation. Writes reclaim on their own when the region fills;
// these let a caller do it ahead of time, at a moment of its choosing.
// nvm3_repackNeeded: true when the next page change of a write would have to
// reclaim first. nvm3_repack: reclaims the oldest page if that is so.
bool nvm3_repackNeeded(nvm3_Handle_t *h);
Ecode_t nvm3_repack(nvm3_Handle_t *h);

#ifdef __cplusplus
}  // extern "C"
#endif
