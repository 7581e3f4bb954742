// The stand-in debugger's answers for a debug run of the Xtensa test project, shared by the
// headless and the offscreen frame tests.
#pragma once

namespace shelltest {

// What the stand-in debugger answers in a debug run: main.c's line 12 at 0x40000410, a break there
// after a short run, the call stack, registers and a short listing (in the answer forms the bridge
// reads: hexadecimal fields of at most 8 characters).
inline constexpr const char* kXtensaRunScenario = R"(>* file 
Reading symbols from xdemo...done.
> info line main.c:12
Line 12 of "main.c" starts at address 0x40000410 <main+16> and ends at 0x40000418 <main+24>.
>* info line *
Line 12 of "main.c" starts at address 0x40000410 <main+16> and ends at 0x40000418 <main+24>.
>* break *
Breakpoint 1 at 0x40000410: file main.c, line 12.
> break main
Breakpoint 2 at 0x40000400: file main.c, line 10.
> run
Starting program: xdemo
> continue
!sleep 100
Breakpoint 1, main () at main.c:12
12	  x = 1;
> output $pc
1073742864
> info stack
#0  main () at main.c:12
#1  0x40000100 in start ()
> info all-registers
pc 40000410
ps 10
a0 40000105
a1 3ffffff0
> info breakpoints
Num     Type           Disp Enb Address    What
1       breakpoint     keep y   0x40000410 in main at main.c:12
>* disassemble 
Dump of assembler code from 0x40000410 to 0x400004a1:
40000410 <main+16>: movi.n a2, 1
40000412 <main+18>: s32i.n a2, a1, 0
40000414 <main+20>: l32i.n a3, a1, 0
40000416 <main+22>: addi a3, a3, 1
40000419 <main+25>: s32i.n a3, a1, 0
4000041b <main+27>: movi.n a2, 0
4000041d <main+29>: retw.n
4000041f <main+31>: nop
End of assembler dump.
)";

// The line of main.c the run breaks at, and the project's main.c with that many lines and more.
inline constexpr int kXtensaBreakLine = 12;
inline constexpr const char* kXtensaMainSource =
    "int x;\n"
    "\n"
    "static void wait(void)\n"
    "{\n"
    "}\n"
    "\n"
    "/* The test's program: the break stops on the first statement. */\n"
    "int main(void)\n"
    "{\n"
    "    wait();\n"
    "\n"
    "    x = 1;\n"
    "    x = x + 1;\n"
    "    return 0;\n"
    "}\n";

}  // namespace shelltest
