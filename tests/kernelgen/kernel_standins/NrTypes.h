/* Stand-in for the kernel's types header: just what the device file names. */
#ifndef NRTYPES_STANDIN
#define NRTYPES_STANDIN
#include <stddef.h>

typedef struct KIVO_REQPACKET {
    int command;
} KIVO_REQPACKET_t;

#endif
