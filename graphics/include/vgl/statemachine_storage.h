#ifndef VGL_STATEMACHINE_STORAGE_H
#define VGL_STATEMACHINE_STORAGE_H

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

/* Size and alignment of a block that can hold the library's context record, for a caller that
 * embeds the record in its own (the runtime's Application). The library checks at compile time
 * that its record fits. */

#define VGL_STATEMACHINE_STORAGE_SIZE 131072
#define VGL_STATEMACHINE_STORAGE_ALIGN 16

// NOLINTEND(readability-identifier-naming)
#endif
