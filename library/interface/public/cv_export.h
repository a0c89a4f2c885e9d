#ifndef CV_EXPORT_H
#define CV_EXPORT_H
/* Marks a function of the library's C interface.  Everything else in the
   library is hidden. */
#ifdef __cplusplus
#define CV_EXTERN_C extern "C"
#else
#define CV_EXTERN_C
#endif
#define CV_API CV_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
#define CV_STATIC_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
#else
#define CV_STATIC_SIZE(type, size) _Static_assert(sizeof(type) == (size), #type " size")
#endif
#endif
