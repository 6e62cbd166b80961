-- The login OrvaKimlik connects with on the central Microsoft SQL Server. It reads the centre
-- accounts and changes the columns the account settings change; it owns nothing, creates
-- nothing and reaches no other table.
--
-- Run it once as a member of sysadmin (or of securityadmin and the database's db_owner):
--
--   sqlcmd -S db.example.com -U sa -i sqlserver-login.sql \
--          -v Login="orva_kimlik" Password="a long random password" Database="ORVA"
--
-- then write the same login and password into each centre's Database.ini (User=, Password=).

USE [master];
GO
CREATE LOGIN [$(Login)] WITH PASSWORD = N'$(Password)', DEFAULT_DATABASE = [$(Database)],
  CHECK_POLICY = ON, CHECK_EXPIRATION = OFF;
GO

USE [$(Database)];
GO
-- A database user without a role: it holds no permission but the two grants below, so it can
-- neither create, alter nor drop anything, nor insert or delete rows, nor read another table.
CREATE USER [$(Login)] FOR LOGIN [$(Login)] WITH DEFAULT_SCHEMA = [dbo];
GO
-- The columns the program reads, and the ones the account settings write. The centre's name,
-- its responsible manager and the user name stay with the vendor.
GRANT SELECT ON OBJECT::[dbo].[KIMLIK_LISANS]
  ([ID], [USER_NAME], [PASS], [KURS_ADI], [MESUL_MUDUR], [ADRES], [TELEFON],
   [IL_SAG_MUD1], [IL_SAG_MUD2], [IL_SAG_MUD3], [MAIL_ADRESS]) TO [$(Login)];
GRANT UPDATE ON OBJECT::[dbo].[KIMLIK_LISANS]
  ([PASS], [ADRES], [TELEFON], [IL_SAG_MUD1], [IL_SAG_MUD2], [IL_SAG_MUD3]) TO [$(Login)];
GO
