-- Rows the project dialog tests change in the shipped database: the OrvoB and
-- DalenA families without a C compiler library (so their chips offer no
-- startup files, as a family of an outside tool chain may), an emulator with
-- kernel support, on-chip debugging and ICSP only, start-up settings and
-- register masks for the Velk chip.
UPDATE Families SET CompilerDLL = '' WHERE FamilyName IN ('OrvoB', 'DalenA');

CREATE TEMP TABLE probe AS SELECT * FROM Pandex WHERE PandexName = 'OrvoN Simulator';
UPDATE probe SET PandexName = 'OrvoN Kernel Probe', PandexId = 8, VexiSupport = 1, ICSPOnly = 1, RTOSSupport = 1,
  FirmwareName = 'kp.bin', FPGAName = 'kp.fpga', PandexRomSize = 4096;
INSERT INTO Pandex SELECT * FROM probe;
DROP TABLE probe;
CREATE TABLE "OrvoN Kernel Probe" (TargetId TEXT COLLATE NOCASE NOT NULL);
INSERT INTO "OrvoN Kernel Probe" VALUES ('OrvoNB');

-- Register mask: every control register and the program counter, register-file bits 0x01; banks 00
-- and 02.
UPDATE "Velk family" SET "Initial Setting" = 1, "Register Mask" = 268566527, "Expanded Bank Mask" = 5,
  "Reset Address" = 12, "Default Stack" = 255 WHERE "Chip ID" = 'Velk';
