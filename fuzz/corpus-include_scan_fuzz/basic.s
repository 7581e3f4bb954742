	.include "a.inc"
#include <b.h>
#include "inc\\b.h
 INCLUDE a.inc
