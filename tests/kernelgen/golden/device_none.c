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
/*}}DEVICE_HANDLERS*/

/*{{DEVICE_DRIVERS*/
KIVO_DCB_t *pDCB = NULL;
/*}}DEVICE_DRIVERS*/
