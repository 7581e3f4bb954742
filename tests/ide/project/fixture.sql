-- A small device database for the query tests: every column form the queries
-- meet (values, nulls, absent columns), families without rows, empty tables.

CREATE TABLE Families (FamilyName TEXT COLLATE NOCASE UNIQUE, FamilyId SMALLINT, GroupID SMALLINT, FormatId SMALLINT,
  "Internal Data" SMALLINT, CompilerDLL TEXT, IniFile TEXT, Debugger SMALLINT, AddressMode SMALLINT, Type SMALLINT,
  MaxSizeInstruction SMALLINT, DisassemblyDLL TEXT, SimulatorEXE TEXT, SimulatorPort SMALLINT, SimulatorMachine TEXT);
INSERT INTO Families VALUES
  ('Alpha', 3, 1, 1, 4, 'alphacc.so', 'alpha.ini', 2, 3, 6, 4, 'qdisalpha.so', 'AlphaSim', 40000, 'localhost'),
  ('Beta',  5, 2, 2, NULL, NULL, NULL, NULL, NULL, 9, 2, NULL, NULL, NULL, NULL),
  ('Gamma', 6, 1, 2, 0, '', NULL, 1, 1, 2, 1, 'g.so', NULL, NULL, NULL),
  ('Delta', 7, 1, 2, 0, '', NULL, 1, 1, 2, 1, 'd.so', NULL, NULL, NULL),
  ('Velk',  1, 1, 3, 0, '', NULL, 1, 0, 1, 3, 'qdisvelk.so', 'VelkSim', 7413, '1');

CREATE TABLE "group" (GroupID SMALLINT, AlwaysCallC SMALLINT, ArchiverDll TEXT);
INSERT INTO "group" VALUES (1, 257, 'qlibalpha.so'), (2, NULL, NULL);

CREATE TABLE "Address Space Table" ("Table Format" SMALLINT, "N Addr Space" SMALLINT, Exclude SMALLINT,
  ARName1 TEXT, ARName2 TEXT, ARName3 TEXT);
INSERT INTO "Address Space Table" VALUES (1, 3, 1, 'ROM', 'xdata', 'Expanded Bank Mask'), (2, 0, 0, NULL, NULL, NULL),
  (3, 2, 0, 'PROG', 'RFILE', NULL);

CREATE TABLE Application (ApplicationId SMALLINT, Name TEXT COLLATE NOCASE);
INSERT INTO Application VALUES (1, 'General'), (2, 'Motors');

CREATE TABLE "Alpha family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Default StackSPL" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "XData Start" INTEGER, "XData Length" INTEGER,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT, WebSupport SMALLINT,
  "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT, "Apps Table" TEXT,
  "EEPROM SIZE" INTEGER, "EEPROM START" INTEGER, "Scratch Length" INTEGER, "Scratch Start" INTEGER,
  "CGROM MEMORY" INTEGER, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER, OTP BOOLEAN,
  "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "Expanded Bank Mask Start" INTEGER, "Expanded Bank Mask Length" INTEGER);
INSERT INTO "Alpha family" VALUES
  ('A1', 'first chip', 1, 256, 65535, 4660, 1, 32768, 256, -2147450879, 4660, 4096, 8192,
   'Alpha System', 15, 'Alpha Ports', 7, 'Alpha Timers', 16, 0, 1, 2, -2146435062, 'Alpha Peripherals', 'Alpha Apps',
   1024, 61440, 64, 512, 77, 2, 'exclude this', 5, 1, 5, 1, '1,3', 'TM1',
   0, 32768, 100, 200),
  ('A2', NULL, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL, 0, 'unused', -2147483648, 0, NULL, 2, NULL, NULL,
   16, 32, 48, 64),
  ('A3', 'third', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
   NULL, NULL, NULL, NULL, NULL, 1, 0, 0, 0, 0, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL, -1, 'unused', 0, 0, 0, 1, NULL, NULL,
   1, 2, 3, 4);

CREATE TABLE "Beta family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, MenuID INTEGER, Romless SMALLINT, "Rom Length" INTEGER, "Register Mask" INTEGER,
  "Expanded Bank Mask" SMALLINT, "Topmark Mask" INTEGER, OTP BOOLEAN);
INSERT INTO "Beta family" VALUES ('B1', 'no rom length', 1, 1, 2, 0, NULL, NULL, NULL, NULL, 1),
  ('B2', 'rom length', 1, 2, 3, 1, 16384, NULL, NULL, 0, 1);

CREATE TABLE "Gamma family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, MenuID INTEGER, Romless SMALLINT);
INSERT INTO "Gamma family" VALUES ('G1', 'no lengths', 9, 5, 1, 0);

CREATE TABLE "Delta family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, Romless SMALLINT);
INSERT INTO "Delta family" VALUES ('D0', 'no menu id', 1, 5, 0);

CREATE TABLE "Velk family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, MenuID INTEGER, Romless SMALLINT, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "PROG Start" INTEGER, "PROG Length" INTEGER, "RFILE Start" INTEGER, "RFILE Length" INTEGER);
INSERT INTO "Velk family" VALUES ('V1', 'velk chip', 2, 12, 1, 0, 180125697, 4660, 0, 4096, 0, 256);

CREATE TABLE "DalenA family" ("Chip ID" TEXT COLLATE NOCASE UNIQUE);
INSERT INTO "DalenA family" VALUES ('D1');

CREATE TABLE "Pandex Types" (FamilyName TEXT COLLATE NOCASE, CfgFirmwareName TEXT, Type SMALLINT, Simulator SMALLINT);
INSERT INTO "Pandex Types" VALUES ('Alpha', 'cfg.bin', 6, 3), ('Beta', NULL, NULL, NULL);

CREATE TABLE Pandex (PandexName TEXT COLLATE NOCASE UNIQUE, PandexId INTEGER, FirmwareName TEXT, FirmwarePath TEXT,
  FPGAName TEXT, FlashUtilName TEXT, BootName TEXT, PandexRomSize INTEGER, "XData Start" INTEGER,
  "XData Length" INTEGER, OTPSupport BOOLEAN, ResetGoSupport BOOLEAN, CheckSumWord BOOLEAN, MenuID SMALLINT,
  TwinIceChip SMALLINT, ICSPSupport SMALLINT, ICSPOnly SMALLINT, VexiSupport SMALLINT, MaxBreakPoint INTEGER,
  Support32BitPC SMALLINT, RTOSSupport SMALLINT);
INSERT INTO Pandex VALUES
  ('EmuOne', 7, 'fw1.bin', '/opt/fw', 'fpga1', 'flash1', 'boot1', 131072, 256, 512, 5, 0, 0, 32, 1, 1, 1, 1, 16, 1, 1),
  ('NullEmu', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL),
  ('SimOne', 200, NULL, 'fw/', NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, 1, 0, 0, 0, 0, 0, 64, 0, 0),
  ('EmptyEmu', 9, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
CREATE TABLE "EmuOne" (TargetId TEXT COLLATE NOCASE, PandexRomSize INTEGER, "Fixed XStart" SMALLINT);
INSERT INTO "EmuOne" VALUES ('A1', 65536, 70000), ('A1', 1, 1), ('B2', NULL, NULL);
CREATE TABLE "NullEmu" (TargetId TEXT COLLATE NOCASE);
INSERT INTO "NullEmu" VALUES ('A2'), ('A1');
CREATE TABLE "SimOne" (TargetId TEXT COLLATE NOCASE);
INSERT INTO "SimOne" VALUES ('V1'), ('a1');
CREATE TABLE "EmptyEmu" (TargetId TEXT COLLATE NOCASE);

CREATE TABLE "Unsupported Pandexes" ("Obsolete Pandexes" TEXT COLLATE NOCASE, NewPandexes TEXT,
  "Hide Warning Message" BOOLEAN);
INSERT INTO "Unsupported Pandexes" VALUES ('OldEmu', 'EmuOne', 7), ('GoneEmu', NULL, 0);
CREATE TABLE "Unsupported Targets" ("Obsolete Targets" TEXT COLLATE NOCASE, "New Targets" TEXT,
  "Hide Warning Message" BOOLEAN);
INSERT INTO "Unsupported Targets" VALUES ('OldChip', 'A1', 0), ('GoneChip', NULL, 1);

CREATE TABLE "Alpha C Lib Helper Functions" ("Library Name" TEXT COLLATE NOCASE, "Immediate Bytes" SMALLINT);
INSERT INTO "Alpha C Lib Helper Functions" VALUES ('memcpy', 3), ('memset', NULL);
CREATE TABLE "Beta C Lib Helper Functions" ("Library Name" TEXT COLLATE NOCASE);
INSERT INTO "Beta C Lib Helper Functions" VALUES ('memcpy');

CREATE TABLE "Alpha System" ("Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER,
  "Register Size" SMALLINT, "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
INSERT INTO "Alpha System" VALUES (0, '"PC"', 16, 65535, 1, 2, 4294967295), (NULL, '"XX"', 1, 1, 1, 1, 1),
  (2, 'Q', 3, NULL, NULL, NULL, NULL), (3, NULL, 4, 1, 0, 0, 255);
CREATE TABLE "Alpha Ports" ("Register Index" SMALLINT, "Register Address" INTEGER);
INSERT INTO "Alpha Ports" VALUES (5, 80);
CREATE TABLE "Alpha Timers" ("Register Index" SMALLINT, "Register Name" TEXT);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39)
  INSERT INTO "Alpha Timers" SELECT i, '[T' || i || ']' FROM n;
CREATE TABLE "Empty Registers" ("Register Index" SMALLINT, "Register Name" TEXT);
CREATE TABLE "No Index" ("Register Name" TEXT);
INSERT INTO "No Index" VALUES ('"R"');

CREATE TABLE "Alpha Peripherals" ("Peripheral Id" SMALLINT, "Peripheral Name" TEXT, "PP Start Address" INTEGER,
  "PP End Address" INTEGER, "PP Register Mask" INTEGER, "PP Register Table" TEXT);
INSERT INTO "Alpha Peripherals" VALUES (1, 'Uart', 16, 31, 3, 'Alpha Ports'), (2, 'Spi', 32, 47, 1, 'Alpha Ports'),
  (3, NULL, NULL, NULL, NULL, NULL), (20, 'Far', 1, 2, 3, 'Alpha Ports'), (-1, 'Negative', 1, 2, 3, 'Alpha Ports');

CREATE TABLE Menu (MenuId SMALLINT, MenuMask INTEGER, FamilyType SMALLINT, MenuName TEXT);
INSERT INTO Menu VALUES (7, 48, 6, 'Alpha Menu'), (8, 16, 6, 'Missing Menu');
CREATE TABLE "Alpha Menu" (WndID SMALLINT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO "Alpha Menu" SELECT CASE WHEN i = 2 THEN NULL ELSE i * 10 END FROM n;

CREATE TABLE OTPDevices ("Chip ID" TEXT COLLATE NOCASE, Topmark TEXT COLLATE NOCASE, "Device ID" SMALLINT,
  "OTP Options Mask" INTEGER, "Option Bytes" SMALLINT, "OTP Options Pos" TEXT, "Read Option" SMALLINT,
  OptionTableID SMALLINT);
INSERT INTO OTPDevices VALUES ('A1', 'TM1', 11, 5, NULL, '0,2', NULL, 1),
  ('A1', 'TM2', 12, -2147483648, 2, NULL, 1, 2), ('A1', 'TM3', NULL, NULL, 3, 'p', 0, 3);
CREATE TABLE Topmark (Name TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO Topmark SELECT 'T' || i FROM n;
CREATE TABLE OTPOptionTableID (ID SMALLINT, "Option Table Name" TEXT, "Extended Options" BOOLEAN);
INSERT INTO OTPOptionTableID VALUES (1, 'Opts', 1), (2, 'Opts', 0), (3, 'Opts', NULL);
CREATE TABLE Opts (Option TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
  INSERT INTO Opts SELECT 'O' || i FROM n;

CREATE TABLE "Alpha Apps" ("Apps Name" TEXT, "Registry Key" TEXT, "Apps Version" TEXT, "Include Folder" TEXT,
  "Lib Folder" TEXT, "Lib Table" TEXT);
INSERT INTO "Alpha Apps" VALUES
  ('Kernel', 'Software\Acme\Kernel', '2.0', 'inc', 'lib', 'Kernel Libs'),
  ('NoLibTable', 'Software\Acme\Kernel', '2.0', 'inc', 'lib', NULL),
  ('NoLibFolder', 'Software\Acme\Kernel', '2.0', 'inc', NULL, 'Kernel Libs'),
  ('NoKey', 'Software\Acme\Missing', '1.0', 'inc', 'lib', 'Kernel Libs'),
  (NULL, 'Software\Acme\Kernel', '2.0', 'inc', 'lib', 'Kernel Libs'),
  ('NoVersion', 'Software\Acme\Kernel', NULL, 'inc', 'lib', 'Kernel Libs'),
  ('FirstSub', 'Software\Acme\Kernel', '3.0', 'inc', 'lib', 'Kernel Libs'),
  ('KeyPath', 'Software\Acme\Other', '1.0', 'inc', 'lib', 'Kernel Libs'),
  ('NoFiles', 'Software\Acme\Kernel', '2.0', 'inc', 'lib', 'Absent Libs');
CREATE TABLE "Kernel Libs" ("Lib Files" TEXT);
INSERT INTO "Kernel Libs" VALUES ('k.lib'), ('absent.lib'), (NULL), (''), ('k2.lib');
CREATE TABLE "Absent Libs" ("Lib Files" TEXT);
INSERT INTO "Absent Libs" VALUES ('nothere.lib');
CREATE TABLE "Short Apps" ("Apps Name" TEXT);
INSERT INTO "Short Apps" VALUES ('Only a name');

CREATE TABLE KIVOGenData (ChipID TEXT COLLATE NOCASE, DefaultTick INTEGER, RegistryPath TEXT);
INSERT INTO KIVOGenData VALUES ('A1', 100, 'Software\Acme\Kernel'), ('A2', NULL, NULL);

CREATE TABLE "NWB Project Info" ("Current Version" SMALLINT, "Last Compatible Version" SMALLINT);
INSERT INTO "NWB Project Info" VALUES (400, NULL);
CREATE TABLE "Magic Numbers" ("Magic N" INTEGER);
INSERT INTO "Magic Numbers" VALUES (41905), (NULL), (107442), (1);

CREATE TABLE "Stored Queries" (Name TEXT COLLATE NOCASE UNIQUE, Parameters TEXT, Query TEXT);
INSERT INTO "Stored Queries" VALUES
  ('FamilyNameQuery', 'Target Name',
   'SELECT ''Alpha'' AS Expr1000 FROM "Alpha family" WHERE "Chip ID" = ?1
    UNION ALL SELECT ''Beta'' FROM "Beta family" WHERE "Chip ID" = ?1
    UNION ALL SELECT ''Gamma'' FROM "Gamma family" WHERE "Chip ID" = ?1
    UNION ALL SELECT ''Delta'' FROM "Delta family" WHERE "Chip ID" = ?1
    UNION ALL SELECT ''Velk'' FROM "Velk family" WHERE "Chip ID" = ?1'),
  ('QuerryAllTargets', 'TargetName',
   'SELECT "Chip ID" FROM "Alpha family" WHERE "Chip ID" = ?1 UNION ALL SELECT "Chip ID" FROM "Beta family" WHERE "Chip ID" = ?1'),
  ('DisplayAllQuery', '',
   'SELECT "Chip ID" FROM "Alpha family" UNION ALL SELECT "Chip ID" FROM "Beta family"
    UNION ALL SELECT "Chip ID" FROM "Velk family" ORDER BY 1'),
  ('ApplicationQuery', 'Application Name',
   'SELECT c."Chip ID" AS "Chip ID" FROM (SELECT "Chip ID", Application FROM "Alpha family"
      UNION ALL SELECT "Chip ID", Application FROM "Velk family") AS c
    JOIN Application AS a ON a.ApplicationId = c.Application WHERE a.Name = ?1 ORDER BY 1'),
  ('PandexQuery2', 'Name', 'SELECT CfgFirmwareName, Type, Simulator FROM "Pandex Types" WHERE FamilyName = ?1'),
  ('PandexQuery3', 'EmulatorName', 'SELECT * FROM Pandex WHERE PandexName = ?1');
