// The case tables of the OrvoD forms: each statement, the bytes it leaves at offset 0 of ".text"
// and its numbered messages. The assembler's case tests and the round-trip tests read them.
#pragma once

namespace orvodtest {

// Source lines, the bytes of ".text" ("DD C3 21") and the messages ("E58 W4").
struct Case {
    // The statement stands bare, with no leading tab and no newline, unlike the sources in the
    // branch tests, which carry both because they join several lines. Keep new rows in that form.
    // Numbers use the assembler's own notation: a trailing h marks hex, and a leading 0 comes
    // before a value that starts with a letter, as in 0ffh. The pointer refers to a string
    // literal, which lives for the whole program, so a Case can be copied freely and owns nothing.
    const char* source;
    // Each byte is two upper-case hex digits with one space between bytes and none at the ends, so
    // n characters hold (n + 1) / 3 bytes: the 11 characters of "DD CB 05 FE" are 4. Wider fields
    // are written low byte first, so 1234h appears as 34 12. An error does not mean that the
    // statement leaves nothing: "and 100h" gives E73 yet leaves E6 00, the operation byte with its
    // field at zero, and later code would start after both bytes. Such rows pin the leftover bytes
    // as well as the message.
    const char* bytes;
    // The letter gives the severity, E for an error and W for a warning, and the number tells
    // which message it is. A statement that gives two messages lists both in one string with a
    // space between, as "ldir.w" does with "E57 E86". A warning leaves the encoding complete: "nop
    // a" warns with W4 and still gives 00, and "ld.ib a,b" warns with W9 and keeps its DD C3
    // prefix before 78.
    const char* messages;
};

// Many rows sit on both sides of a limit. An index displacement is a signed byte, so ix+127 gives
// 7F and ix-128 gives 80, while ix+128 and ix-129 give E73. A byte immediate may be written signed
// or unsigned: -1 and 0ffh both give FF, but 100h is refused. In the DD CB and FD CB forms the
// displacement comes before the operation byte: "set 7,(ix+5)" is DD CB 05 FE. JR, DJNZ and CALR
// have no rows here, since their size depends on the distance to the target. Being inline, the
// array is one object however many sources include it.
inline const Case kCases[] = {
    // No operands.
    {"nop", "00", ""}, {"halt", "76", ""}, {"ldirw", "ED F0", ""}, {"exxx", "DD D9", ""}, {"exxy", "FD D9", ""},
    {"btest", "ED CF", ""}, {"mtest", "DD CF", ""}, {"slp", "ED 76", ""}, {"retb", "ED 55", ""},
    {"otdmr", "ED 9B", ""}, {"nop a", "00", "W4"},
    // Optional A or HL.
    {"cpl", "2F", ""}, {"cpl a", "2F", ""}, {"cpl b", "2F", "E58"}, {"neg", "ED 44", ""}, {"exts a", "ED 65", ""},
    {"cplw", "DD 2F", ""}, {"cplw hl", "DD 2F", ""}, {"negw hl", "ED 54", ""}, {"extsw", "ED 75", ""},
    {"cplw bc", "DD 2F", "E58"},
    // DI and EI.
    {"di", "F3", ""}, {"ei", "FB", ""}, {"di 5", "DD F3 05", ""}, {"ei 0ffh", "DD FB FF", ""},
    // Logical and compare.
    {"and a", "A7", ""}, {"and b", "A0", ""}, {"and a,b", "A0", ""}, {"cp (hl)", "BE", ""},
    {"or (ix+1)", "DD B6 01", ""}, {"xor (iy-1)", "FD AE FF", ""}, {"and (ix+127)", "DD A6 7F", ""},
    {"and (ix-128)", "DD A6 80", ""}, {"and (ix+0)", "DD A6 00", ""}, {"and (ix)", "DD A6 00", ""},
    {"and (ix+128)", "DD A6 00", "E73"}, {"and (ix-129)", "DD A6 00", "E73"},
    {"and 7fh", "E6 7F", ""}, {"and 80h", "E6 80", ""}, {"and 0ffh", "E6 FF", ""}, {"and -1", "E6 FF", ""},
    {"and 0", "E6 00", ""}, {"and (5)", "E6 05", ""}, {"and 100h", "E6 00", "E73"}, {"cp ixh", "DD BC", ""},
    {"cp iyl", "FD BD", ""}, {"xor ixu", "DD AC", ""}, {"and bc", "", "E58"}, {"and (bc)", "", "E58"},
    // 8-bit and 16-bit arithmetic.
    {"add a,b", "80", ""}, {"add b", "80", ""}, {"add a", "87", ""}, {"adc a,(hl)", "8E", ""},
    {"sbc a,5", "DE 05", ""}, {"sub (iy+2)", "FD 96 02", ""}, {"add ixl", "DD 85", ""}, {"add a,iyh", "FD 84", ""},
    {"add hl,bc", "09", ""}, {"add hl,sp", "39", ""}, {"adc hl,de", "ED 5A", ""}, {"sbc hl,sp", "ED 72", ""},
    {"add hl,(1234h)", "ED C6 34 12", ""}, {"sub hl,(1234h)", "ED D6 34 12", ""},
    {"add sp,10h", "ED 82 10 00", ""}, {"sub sp,10h", "ED 92 10 00", ""}, {"add ix,bc", "DD 09", ""},
    {"add iy,sp", "FD 39", ""}, {"add ix,ix", "DD 29", ""}, {"add iy,iy", "FD 29", ""},
    {"add ix,hl", "DD", "E58"}, {"add ix,iy", "DD", "E58"}, {"add de,hl", "", "E87"}, {"sub hl,bc", "", "E58"},
    {"adc hl,(1234h)", "", "E58"}, {"adc sp,1", "", "E87"},
    // Word arithmetic and logic.
    {"addw 1234h", "ED 86 34 12", ""}, {"addw (1234h)", "ED 86 34 12", ""}, {"addw hl", "ED 87", ""},
    {"addw bc", "ED 84", ""}, {"addw hl,de", "ED 85", ""}, {"subw hl,hl", "ED 97", ""}, {"andw ix", "DD A7", ""},
    {"orw iy", "FD B7", ""}, {"xorw (ix+5)", "DD EE 05", ""}, {"cpw (iy-1)", "FD FE FF", ""},
    {"multw hl,ix", "ED CB 94", ""}, {"multuw iy", "ED CB 9D", ""}, {"divuw (ix+3)", "DD CB 03 BA", ""},
    {"divuw 5", "ED CB BF 05 00", ""}, {"multw bc", "ED CB 90", ""}, {"multw hl", "ED CB 93", ""},
    {"adcw -1", "ED 8E FF FF", ""}, {"sbcw 0ffffh", "ED 9E FF FF", ""}, {"sbcw 10000h", "ED 9E 00 00", "E73"},
    {"addw sp", "", "E58"}, {"addw (hl)", "", "E58"},
    // Bit operations.
    {"bit 0,b", "CB 40", ""}, {"bit 7,a", "CB 7F", ""}, {"res 3,(hl)", "CB 9E", ""},
    {"set 7,(ix+5)", "DD CB 05 FE", ""}, {"set 0,(iy-1)", "FD CB FF C6", ""}, {"bit 8,a", "CB 40", "E73"},
    {"bit 1,ix", "CB 40", "E58"}, {"bit 1,(bc)", "CB 40", "E58"},
    // One register or memory operand.
    {"inc b", "04", ""}, {"inc a", "3C", ""}, {"dec c", "0D", ""}, {"inc (hl)", "34", ""}, {"dec (hl)", "35", ""},
    {"inc (ix+1)", "DD 34 01", ""}, {"dec (iy-1)", "FD 35 FF", ""}, {"inc bc", "03", ""}, {"inc sp", "33", ""},
    {"dec de", "1B", ""}, {"dec hl", "2B", ""}, {"incw sp", "33", ""}, {"decw bc", "0B", ""},
    {"inc ixh", "DD 24", ""}, {"inc ixl", "DD 2C", ""}, {"dec iyh", "FD 25", ""}, {"dec iyl", "FD 2D", ""},
    {"inc ix", "DD 23", ""}, {"dec iy", "FD 2B", ""}, {"decw ix", "DD 2B", ""}, {"incw iy", "FD 23", ""},
    {"incw a", "", "E58"}, {"incw (hl)", "", "E87"}, {"mlt bc", "ED 4C", ""}, {"mlt sp", "ED 7C", ""},
    {"mlt (hl)", "", "E87"}, {"mlt ix", "", "E58"}, {"swap bc", "ED 0E", ""}, {"swap de", "ED 1E", ""},
    {"swap hl", "ED 3E", ""}, {"swap ix", "DD 3E", ""}, {"swap iy", "FD 3E", ""}, {"swap sp", "", "E58"},
    {"swap a", "", "E58"}, {"rlc b", "CB 00", ""}, {"rl a", "CB 17", ""}, {"srl (hl)", "CB 3E", ""},
    {"sra (ix+2)", "DD CB 02 2E", ""}, {"rr (iy-128)", "FD CB 80 1E", ""}, {"sla bc", "", "E58"},
    {"rlc ixh", "", "E58"}, {"rlw hl", "ED CB 13", ""}, {"rlcw bc", "ED CB 00", ""}, {"rrw de", "ED CB 19", ""},
    {"rlcw (hl)", "ED CB 02", ""}, {"srlw (ix+1)", "DD CB 01 3A", ""}, {"slaw ix", "ED CB 24", ""},
    {"sraw iy", "ED CB 2D", ""}, {"rrcw a", "", "E58"}, {"rlw sp", "", "E58"},
    // PUSH and POP.
    {"push bc", "C5", ""}, {"push hl", "E5", ""}, {"pop de", "D1", ""}, {"push af", "F5", ""}, {"pop af", "F1", ""},
    {"push sr", "ED C5", ""}, {"pop sr", "ED C1", ""}, {"push ix", "DD E5", ""}, {"pop iy", "FD E1", ""},
    {"push 1234h", "FD F5 34 12", ""}, {"pop sp", "", "E58"}, {"pop 5", "", "E87"}, {"push i", "", "E58"},
    // LEA and PEA, with "-" read like "+".
    {"lea hl,ix+4", "DD CB 04 A0", ""}, {"lea bc,iy", "FD CB 00 80", ""}, {"lea sp,ix-1", "DD CB FF B0", ""},
    {"lea de,ix-4", "DD CB FC 90", ""}, {"lea hl,ix-4", "DD CB FC A0", ""}, {"pea iy+2", "FD CB 02 E5", ""},
    {"pea ix", "DD CB 00 E5", ""}, {"lea ix,ix+1", "DD CB 00 80", "E58"}, {"lea b,ix+1", "DD CB 00 80", "E58"},
    {"lea hl,bc", "DD CB 00 A0", "E58"}, {"lea hl,ix+128", "DD CB 00 A0", "E73"},
    {"lea.ib hl,ix+1000h", "DD C3 DD CB 00 10 A0", ""}, {"pea.iw iy-2", "FD C3 FD CB FE FF FF E5", ""},
};

// Pattern-0 instructions and EX.
inline const Case kIndividualCases[] = {
    // Ports, TST, IM, RST, LDCTL, SETC and RESC.
    {"out0 (12h),b", "ED 01 12", ""}, {"out0 (0),a", "ED 39 00", ""}, {"tst a", "ED 3C", ""}, {"tst b", "ED 04", ""},
    {"tst a,b", "ED 04", ""}, {"tst (hl)", "ED 34", ""}, {"tst 7", "ED 64 07", ""}, {"in0 b,(12h)", "ED 00 12", ""},
    {"in0 a,(0ffh)", "ED 38 FF", ""}, {"in0 f,(1)", "ED 30 01", ""}, {"in0 (1)", "ED 30 01", ""},
    {"in b,(c)", "ED 40", ""}, {"in a,(c)", "ED 78", ""}, {"in a,(12h)", "DB 12", ""}, {"in (c)", "ED 70", ""},
    {"in f,(c)", "ED 70", ""}, {"in b,(b)", "ED 40", "E58"}, {"out (c),b", "ED 41", ""}, {"out (c),a", "ED 79", ""},
    {"out (c),5", "ED 71 05", ""}, {"out (12h),a", "D3 12", ""}, {"out (12h),b", "D3 12", "E58"},
    {"im 0", "ED 46", ""}, {"im 1", "ED 56", ""}, {"im 2", "ED 5E", ""}, {"im 3", "ED 4E", ""},
    {"im 4", "ED 46", "E73"}, {"tstio 5", "ED 74 05", ""}, {"outw (c),bc", "DD 41", ""}, {"outw (c),de", "DD 51", ""},
    {"outw (c),hl", "DD 79", ""}, {"outw (c),1234h", "FD 79 34 12", ""}, {"rst 0", "C7", ""}, {"rst 38h", "FF", ""},
    {"rst 8", "CF", ""}, {"rst 9", "C7", "E73"}, {"ldctl a,xsr", "DD D0", ""}, {"ldctl a,dsr", "ED D0", ""},
    {"ldctl a,ysr", "FD D0", ""}, {"ldctl hl,sr", "ED C0", ""}, {"ldctl xsr,a", "DD D8", ""},
    {"ldctl dsr,a", "ED D8", ""}, {"ldctl ysr,5", "FD DA 05", ""}, {"ldctl sr,a", "DD C8", ""},
    {"ldctl sr,hl", "ED C8", ""}, {"ldctl sr,7", "DD CA 07", ""}, {"ldctl sr,b", "DD C8", "E58"},
    {"ldctl a,sr", "DD C8", "E58"}, {"outa (1234h),a", "ED D3 34 12", ""}, {"outaw (1234h),hl", "FD D3 34 12", ""},
    {"ina a,(1234h)", "ED DB 34 12", ""}, {"inaw hl,(0ffffh)", "FD DB FF FF", ""},
    {"outa.ib (123456h),a", "DD C3 ED D3 56 34 12", ""}, {"inw bc,(c)", "DD 40", ""}, {"inw de,(c)", "DD 50", ""},
    {"inw hl,(c)", "DD 78", ""}, {"setc lw", "DD F7", ""}, {"setc lck", "ED F7", ""}, {"setc xm", "FD F7", ""},
    {"resc lw", "DD FF", ""}, {"resc xm", "FD FF", ""}, {"setc q", "CD F7", "E58"},
    // EX.
    {"ex af,af'", "08", ""}, {"ex af',af", "08", ""}, {"ex b,a", "ED 07", ""}, {"ex a,l", "ED 2F", ""},
    {"ex a,a", "ED 3F", ""}, {"ex a,(hl)", "ED 37", ""}, {"ex (hl),a", "ED 37", ""}, {"ex a,a'", "CB 37", ""},
    {"ex b',b", "CB 30", ""}, {"ex bc,de", "ED 05", ""}, {"ex hl,bc", "ED 0D", ""}, {"ex de,hl", "EB", ""},
    {"ex hl,iy", "ED 3B", ""}, {"ex ix,bc", "ED 03", ""}, {"ex de,iy", "ED 1B", ""}, {"ex ix,iy", "ED 2B", ""},
    {"ex iy,ix", "ED 2B", ""}, {"ex bc,bc'", "ED CB 30", ""}, {"ex hl',hl", "ED CB 33", ""},
    {"ex ix,ix'", "ED CB 34", ""}, {"ex iy,iy'", "ED CB 35", ""}, {"ex (sp),hl", "E3", ""}, {"ex hl,(sp)", "E3", ""},
    {"ex (sp),iy", "FD E3", ""}, {"ex ix,(sp)", "DD E3", ""}, {"ex bc,sp", "", "E58"}, {"ex ix,ix", "", "E58"},
    {"ex iy,iy", "", "E58"}, {"ex b,c", "", "E58"},
};

// LD and LDW, then JP, CALL and RET.
inline const Case kLoadCases[] = {
    // LD to memory.
    {"ld (1234h),bc", "ED 43 34 12", ""}, {"ld (1234h),hl", "22 34 12", ""}, {"ld (1234h),a", "32 34 12", ""},
    {"ldw (1234h),a", "00 34 12", "E58"}, {"ld (1234h),sp", "ED 73 34 12", ""}, {"ld (1234h),ix", "DD 22 34 12", ""},
    {"ld (0),iy", "FD 22 00 00", ""}, {"ld (0ffffh),de", "ED 53 FF FF", ""}, {"ldw (hl),1234h", "ED 36 34 12", ""},
    {"ld (hl),12h", "36 12", ""}, {"ld (hl),b", "70", ""}, {"ld (hl),a", "77", ""}, {"ld (hl),bc", "FD 0F", ""},
    {"ld (hl),hl", "FD 3F", ""}, {"ld (hl),ix", "DD 31", ""}, {"ld (bc),a", "02", ""}, {"ld (de),a", "12", ""},
    {"ldw (bc),5", "ED 06 05 00", ""}, {"ld (bc),5", "", "E87"}, {"ld (bc),de", "FD 1C", ""},
    {"ld (de),hl", "FD 3D", ""}, {"ld (de),iy", "FD 11", ""}, {"ld (bc),ix", "DD 01", ""},
    {"ld (sp),5", "ED 26 05 00", ""}, {"ld (sp),bc", "DD CB 00 09", ""}, {"ld (sp+3),hl", "DD CB 03 39", ""},
    {"ld (sp-1),iy", "FD CB FF 29", ""}, {"ld (ix+5),7", "DD 36 05 07", ""}, {"ld (iy-1),b", "FD 70 FF", ""},
    {"ld (ix+5),a", "DD 77 05", ""}, {"ld (ix+2),de", "DD CB 02 1B", ""}, {"ld (ix+1),iy", "DD CB 01 2B", ""},
    {"ld (iy+1),ix", "FD CB 01 2B", ""}, {"ld (ix+1),ix", "DD 00 01", "E58"}, {"ldw (ix+1),5", "DD 00 01", "E58"},
    // LD to 8-bit registers.
    {"ld b,c", "41", ""}, {"ld b,b", "40", ""}, {"ld a,5", "3E 05", ""}, {"ld l,-1", "2E FF", ""},
    {"ld c,(hl)", "4E", ""}, {"ld a,(bc)", "0A", ""}, {"ld a,(de)", "1A", ""}, {"ld a,(hl)", "7E", ""},
    {"ld e,(ix+1)", "DD 5E 01", ""}, {"ld a,(iy-2)", "FD 7E FE", ""}, {"ld a,(1234h)", "3A 34 12", ""},
    {"ld a,i", "ED 57", ""}, {"ld a,r", "ED 5F", ""}, {"ld b,iyl", "FD 45", ""}, {"ld a,ixh", "DD 7C", ""},
    {"ld h,ixl", "", "E58"}, {"ld b,(bc)", "", "E58"}, {"ld b,(1234h)", "", "E58"}, {"ldw b,c", "", "E58"},
    {"ld b,i", "", "E58"},
    // LD to register pairs.
    {"ld hl,1234h", "21 34 12", ""}, {"ld bc,1", "01 01 00", ""}, {"ld sp,0ffffh", "31 FF FF", ""},
    {"ld de,-1", "11 FF FF", ""}, {"ld hl,10000h", "21 00 00", "E73"}, {"ld hl,(1234h)", "2A 34 12", ""},
    {"ld de,(1234h)", "ED 5B 34 12", ""}, {"ld sp,(1234h)", "ED 7B 34 12", ""}, {"ld sp,hl", "F9", ""},
    {"ld sp,iy", "FD F9", ""}, {"ld bc,(hl)", "DD 0F", ""}, {"ld hl,(bc)", "DD 3C", ""}, {"ld de,(de)", "DD 1D", ""},
    {"ld hl,(sp)", "DD CB 00 31", ""}, {"ld de,(sp+2)", "DD CB 02 11", ""}, {"ld bc,(ix+1)", "DD CB 01 03", ""},
    {"ld hl,(iy-1)", "FD CB FF 33", ""}, {"ld bc,de", "DD 02", ""}, {"ld hl,bc", "ED 32", ""},
    {"ld de,de", "DD 12", ""}, {"ld de,hl", "FD 12", ""}, {"ld hl,i", "DD 57", ""}, {"ld bc,ix", "DD 0B", ""},
    {"ld hl,iy", "FD 3B", ""}, {"ldw hl,iy", "FD 3B", ""}, {"ld bc,sp", "", "E58"}, {"ld sp,bc", "", "E58"},
    // LD to special registers and index-register bytes.
    {"ld i,a", "ED 47", ""}, {"ld r,a", "ED 4F", ""}, {"ld i,hl", "DD 47", ""}, {"ld r,hl", "", "E58"},
    {"ldw r,a", "", "E58"}, {"ld ixh,5", "DD 26 05", ""}, {"ld iyl,0ffh", "FD 2E FF", ""}, {"ld ixl,b", "DD 68", ""},
    {"ld ixh,a", "DD 67", ""}, {"ld ixh,ixl", "DD 65", ""}, {"ld iyl,iyh", "FD 6C", ""}, {"ld ixh,iyl", "", "E58"},
    {"ld ixh,h", "", "E58"}, {"ldw ixh,5", "DD 26 05", ""}, {"ldw ixh,b", "", "E58"},
    // LD to index registers.
    {"ld ix,1234h", "DD 21 34 12", ""}, {"ld iy,(1234h)", "FD 2A 34 12", ""}, {"ld ix,(bc)", "DD 03", ""},
    {"ld ix,(de)", "DD 13", ""}, {"ld iy,(hl)", "FD 33", ""}, {"ld ix,(sp+1)", "DD CB 01 21", ""},
    {"ld ix,(iy+1)", "FD CB 01 23", ""}, {"ld iy,(ix-1)", "DD CB FF 23", ""}, {"ld ix,bc", "DD 07", ""},
    {"ld iy,hl", "FD 37", ""}, {"ld ix,iy", "DD 27", ""}, {"ld iy,ix", "FD 27", ""}, {"ld ix,ix", "", "E58"},
    {"ld ix,(ix+1)", "", "E58"},
    // JP, CALL and RET.
    {"jp 1234h", "C3 34 12", ""}, {"jp 0", "C3 00 00", ""}, {"jp 0ffffh", "C3 FF FF", ""},
    {"jp nz,1234h", "C2 34 12", ""}, {"jp z,1", "CA 01 00", ""}, {"jp nc,1", "D2 01 00", ""},
    {"jp c,1", "DA 01 00", ""}, {"jp po,1", "E2 01 00", ""}, {"jp pe,1", "EA 01 00", ""}, {"jp p,1", "F2 01 00", ""},
    {"jp m,1", "FA 01 00", ""}, {"jp nv,1", "E2 01 00", ""}, {"jp v,1", "EA 01 00", ""}, {"jp ns,1", "F2 01 00", ""},
    {"jp s,1", "FA 01 00", ""}, {"jp (hl)", "E9", ""}, {"jp (ix)", "DD E9", ""}, {"jp (iy)", "FD E9", ""},
    {"jp (bc)", "C3 00 00", "E58"}, {"call 1234h", "CD 34 12", ""}, {"call c,1234h", "DC 34 12", ""},
    {"call m,0", "FC 00 00", ""}, {"call (hl)", "CD 00 00", "E58"}, {"ret", "C9", ""}, {"ret nz", "C0", ""},
    {"ret c", "D8", ""}, {"ret m", "F8", ""}, {"ret 5", "C0", "E58"}, {"jp 10000h", "C3 00 00", "E73"},
};

// Decoder suffixes: fields of the immediate mode grow, bytes behind a
// displacement move back, and rows that cannot use a part warn.
inline const Case kDecoderCases[] = {
    {"ld.ib hl,1234h", "DD C3 21 34 12 00", ""}, {"ld.iw hl,1234h", "FD C3 21 34 12 00 00", ""},
    {"ld.ib a,b", "DD C3 78", "W9"}, {"ld.w a,b", "DD C0 78", ""}, {"ld.n a,b", "78", "W11"},
    {"nop.w", "", "E57 E86"}, {"ret.ib", "", "E57 E86"}, {"ld.xx a,b", "", "E57 E86"},
    {"ld.ib (ix+5),a", "DD C3 DD 77 05 00", ""}, {"ld.ib bc,(ix+2)", "DD C3 DD CB 02 00 03", ""},
    {"ld.iw bc,(ix+2)", "FD C3 DD CB 02 00 00 03", ""}, {"ld.ib (ix+1000h),5", "DD C3 DD 36 00 10 05", ""},
    // Out of range: the handler stops at the first error, so the operation
    // byte that the source would give stays 0.
    {"ld.iw (ix-1),b", "FD C3 DD 70 FF FF FF", ""}, {"ld.ib (ix+8000h),a", "DD C3 DD 00 00 00", "E73"},
    {"ld.ib (ix-8000h),a", "DD C3 DD 77 00 80", ""}, {"ld.iw (iy+7fffffh),a", "FD C3 FD 77 FF FF 7F", ""},
    {"ld.iw (iy+800000h),a", "FD C3 FD 00 00 00 00", "E73"}, {"ld.ib hl,0ffffffh", "DD C3 21 FF FF FF", ""},
    {"ld.ib hl,1000000h", "DD C3 21 00 00 00", "E73"}, {"ld.iw hl,0ffffffffh", "FD C3 21 FF FF FF FF", ""},
    {"ld.ib a,(123456h)", "DD C3 3A 56 34 12", ""}, {"ld.iw (0),hl", "FD C3 22 00 00 00 00", ""},
    {"ld.ib (12h),bc", "DD C3 ED 43 12 00 00", ""}, {"set.ib 1,(ix+100h)", "DD C3 DD CB 00 01 CE", ""},
    {"rlcw.iw (iy+1)", "FD C3 FD CB 01 00 00 02", ""}, {"jp.ib 123456h", "DD C3 C3 56 34 12", ""},
    {"call.iw 0", "FD C3 CD 00 00 00 00", ""}, {"push.ib 1", "DD C3 FD F5 01 00 00", ""},
    {"add.ib sp,1", "DD C3 ED 82 01 00 00", ""}, {"ldirw.w", "DD C0 ED F0", ""}, {"ldir.w", "", "E57 E86"},
    {"ldirw.ib", "DD C3 ED F0", "W9"}, {"addw.ib 5", "DD C3 ED 86 05 00", "W9"},
    {"addw.ib (ix+2)", "DD C3 DD C6 02 00", ""}, {"ex.w de,hl", "DD C0 EB", ""}, {"ex.ib de,hl", "DD C3 EB", "W9"},
    {"LD.IB HL,1", "DD C3 21 01 00 00", ""},
};

}  // namespace orvodtest
