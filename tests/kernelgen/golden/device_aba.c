/****************************************************************
*	KIVO	RTOS - SYSGEN UTILITY GENERATED FILE	
*
*	 ****** DO NOT EDIT WITHIN THE DELIMITERS *******
*
**
*	FILE NAME : NrDevice.c
* 
*	Include files : NrSysgen.h
*                    NrTypes.h
*                    NrDevice.h
******************************************************************/


#include	"NrSysGen.h"	
#include	"NrTypes.h"	
#include	"NrDevice.h"	

/*{{DEVICE_HANDLERS*/
extern	void	a(KIVO_REQPACKET_t *);
extern	void	b(KIVO_REQPACKET_t *);
/*}}DEVICE_HANDLERS*/

/*{{DEVICE_DRIVERS*/
KIVO_DCB_t pDCB[3] = {
						{ "uart0", 	0, a, 	0, 0, NULL,0xFFFF },
						{ "timer", 	0, b, 	1, 0, NULL,0xFFFF },
						{ "uart1", 	0, a, 	0, 1, NULL,0xFFFF },
                    };
/*}}DEVICE_DRIVERS*/
