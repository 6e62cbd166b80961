-- The account table KIMLIK_LISANS for a new PostgreSQL accounts database, one row a centre.
-- Run it once as the role that is to own the table, connected to the accounts database, before
-- postgresql-login.sql:
--
--   psql -h db.example.com -U orva_owner -d orva -f postgresql-table.sql
--
-- USER_NAME is UNIQUE: a user name is the login of one centre. Without the constraint two
-- centres can be given the same name by mistake; each then logs in to whichever row matches its
-- password, and the rows can be told apart only by ID. The program keys every save by the row's
-- ID and the password hash it was loaded with, so even an older table without the constraint
-- never has one centre's save land on another's row, but the constraint keeps the mistake from
-- being made at all.

\set ON_ERROR_STOP on

CREATE TABLE KIMLIK_LISANS (
  ID          INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  USER_NAME   VARCHAR(20) NOT NULL CONSTRAINT KIMLIK_LISANS_USER_NAME_KEY UNIQUE,
  PASS        VARCHAR(256),
  KURS_ADI    VARCHAR(150),
  MESUL_MUDUR VARCHAR(40),
  ADRES       VARCHAR(150),
  TELEFON     VARCHAR(15),
  IL_SAG_MUD1 VARCHAR(40),
  IL_SAG_MUD2 VARCHAR(40),
  IL_SAG_MUD3 VARCHAR(40),
  MAIL_ADRESS VARCHAR(50)
);

-- An existing table can take the constraint once no user name stands on two rows; this lists
-- the ones that do, to be renamed first (the program does not alter a table):
--
--   SELECT USER_NAME, COUNT(*) FROM KIMLIK_LISANS GROUP BY USER_NAME HAVING COUNT(*) > 1;
--   ALTER TABLE KIMLIK_LISANS ADD CONSTRAINT KIMLIK_LISANS_USER_NAME_KEY UNIQUE (USER_NAME);
