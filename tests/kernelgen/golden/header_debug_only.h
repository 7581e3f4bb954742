/****************************************************************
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
#define	MAX_THREADSH	10
#define	MAX_MAILBOXESH	11
#define	MAX_MESSAGEQSH	0
#define	MAX_TIMERSH	13
#define	MAX_EVENTGROUPSH	14
#define	MAX_SEMAPHORESH	15
#define	MAX_INTERRUPT_THREADSH	16
#define	MAX_REGIONSH	17
#define	MAX_REGIONS_TABH	18
#define	MAX_PARTITIONSH	19
/*}}KERNEL_OBJECTS*/


/*{{SYSTEM_TICKS*/
#define	KIVO_SYSTICKS_INSECH	100
#define	KIVO_DEVTICKS_PERSYSTICKH	7
#define	KIVO_TIME_SLICEH	3
/*}}SYSTEM_TICKS*/


/*{{SYSTEM_CONFIGURATION*/
#define	KIVO_DEBUG
/*}}SYSTEM_CONFIGURATION*/


/*{{DEVICE_DRIVERS*/
#define	KIVO_MAX_DCBH	1
#define	KIVO_DEVICE_DRIVERH	1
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
