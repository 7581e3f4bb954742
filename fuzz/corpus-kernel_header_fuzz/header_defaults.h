
ÿ/****************************************************************
*	KIVO	RTOS - SYSGEN UTILITY GENERATED FILE	
*
*	****** DO NOT EDIT WITHIN THE DELIMITERS*******
*
**
*	FILE NAME : NrSysgen.h
* 
******************************************************************/
#ifndef _NRSYSGEN
#define _NRSYSGEN


/*{{KERNEL_OBJECTS*/
#define	MAX_THREADSH	5
#define	MAX_MAILBOXESH	0
#define	MAX_MESSAGEQSH	0
#define	MAX_TIMERSH	0
#define	MAX_EVENTGROUPSH	0
#define	MAX_SEMAPHORESH	0
#define	MAX_INTERRUPT_THREADSH	0
#define	MAX_REGIONSH	0
#define	MAX_REGIONS_TABH	0
#define	MAX_PARTITIONSH	0
/*}}KERNEL_OBJECTS*/


/*{{SYSTEM_TICKS*/
#define	KIVO_SYSTICKS_INSECH	1
#define	KIVO_DEVTICKS_PERSYSTICKH	10
#define	KIVO_TIME_SLICEH	1
/*}}SYSTEM_TICKS*/


/*{{SYSTEM_CONFIGURATION*/
/*}}SYSTEM_CONFIGURATION*/


/*{{DEVICE_DRIVERS*/
#define	KIVO_MAX_DCBH	0
#define	KIVO_DEVICE_DRIVERH	0
/*}}DEVICE_DRIVERS*/


#ifdef KIVO_DEBUG
	#define KIVO_KERNEL_AWARE
	#define KIVO_STATISTIC
	#undef KIVO_PERFORMANCE
#else
	#define KIVO_PERFORMANCE
	#undef KIVO_KERNEL_AWARE
	#undef KIVO_STATISTIC
#endif


#ifdef KIVO_NT
	#include <stdio.h>
	#include <math.h>
	#include <Windows.h>
	HANDLE IntThreadNT;
	DWORD IntExitCode;
	#include "NrThread.h"
	#include "NrInterrupt.h"
#endif


#endif// end of SysGen File 
