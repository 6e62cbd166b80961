-- The account table KIMLIK_LISANS for a new Microsoft SQL Server accounts database, one row a
-- centre. Run it once as the database's owner (db_owner), before sqlserver-login.sql:
--
--   sqlcmd -S db.example.com -U sa -i sqlserver-table.sql -v Database="ORVA"
--
-- USER_NAME is UNIQUE: a user name is the login of one centre. Without the constraint two
-- centres can be given the same name by mistake; each then logs in to whichever row matches its
-- password, and the rows can be told apart only by ID. The program keys every save by the row's
-- ID and the password hash it was loaded with, so even an older table without the constraint
-- never has one centre's save land on another's row, but the constraint keeps the mistake from
-- being made at all.

USE [$(Database)];
GO
CREATE TABLE [dbo].[KIMLIK_LISANS] (
  [ID]          INT IDENTITY(1,1) NOT NULL CONSTRAINT [PK_KIMLIK_LISANS] PRIMARY KEY,
  [USER_NAME]   VARCHAR(20) NOT NULL CONSTRAINT [UQ_KIMLIK_LISANS_USER_NAME] UNIQUE,
  [PASS]        VARCHAR(256) NULL,
  [KURS_ADI]    VARCHAR(150) NULL,
  [MESUL_MUDUR] VARCHAR(40) NULL,
  [ADRES]       VARCHAR(150) NULL,
  [TELEFON]     VARCHAR(15) NULL,
  [IL_SAG_MUD1] VARCHAR(40) NULL,
  [IL_SAG_MUD2] VARCHAR(40) NULL,
  [IL_SAG_MUD3] VARCHAR(40) NULL,
  [MAIL_ADRESS] VARCHAR(50) NULL
);
GO

-- An existing table can take the constraint once no user name stands on two rows; this lists
-- the ones that do, to be renamed first (the program does not alter a table):
--
--   SELECT [USER_NAME], COUNT(*) FROM [dbo].[KIMLIK_LISANS] GROUP BY [USER_NAME] HAVING COUNT(*) > 1;
--   ALTER TABLE [dbo].[KIMLIK_LISANS] ADD CONSTRAINT [UQ_KIMLIK_LISANS_USER_NAME] UNIQUE ([USER_NAME]);
