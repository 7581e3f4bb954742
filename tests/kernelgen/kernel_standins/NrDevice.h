/* Stand-in for the kernel's device header: a device control block whose
   fields take the device file's initialisers in their order. */
#ifndef NRDEVICE_STANDIN
#define NRDEVICE_STANDIN

typedef struct KIVO_DCB {
    const char *name;
    int state;
    void (*handler)(KIVO_REQPACKET_t *);
    unsigned handlerNumber;
    unsigned occurrence;
    void *request;
    unsigned short mask;
} KIVO_DCB_t;

#endif
