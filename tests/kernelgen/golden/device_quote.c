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
extern	void	h(KIVO_REQPACKET_t *);
/*}}DEVICE_HANDLERS*/

/*{{DEVICE_DRIVERS*/
KIVO_DCB_t pDCB[1] = {
						{ "say \"hi\" \\ now", 	0, h, 	0, 0, NULL,0xFFFF },
                    };
/*}}DEVICE_DRIVERS*/
