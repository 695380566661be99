#ifndef HARROW_EXPORT_H
#define HARROW_EXPORT_H

/* Marks a documented export. Everything else is hidden (-fvisibility=hidden). */
#define HARROW_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define HARROW_EXTERN_C extern "C"
#else
#define HARROW_EXTERN_C
#endif

#endif
