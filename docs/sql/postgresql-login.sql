-- The login OrvaKimlik connects with on the central PostgreSQL server. It reads the centre
-- accounts and changes the columns the account settings change; it owns nothing, creates
-- nothing and reaches no other table.
--
-- Run it once as the owner of KIMLIK_LISANS (or a superuser), connected to the accounts database:
--
--   psql -h db.example.com -U orva_owner -d orva \
--        -v login=orva_kimlik -v password='a long random password' -f postgresql-login.sql
--
-- then write the same login and password into each centre's Database.ini (User=, Password=).

\set ON_ERROR_STOP on

CREATE ROLE :"login" LOGIN PASSWORD :'password'
  NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS;

-- By default every role may connect to a database and make temporary tables there, and on
-- PostgreSQL 14 and older make tables of its own in the schema public. The accounts database
-- keeps these for the roles that are granted them; other logins of this database then need
-- GRANT CONNECT ON DATABASE as this one gets below (owners and superusers keep theirs).
REVOKE ALL ON DATABASE :"DBNAME" FROM PUBLIC;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT CONNECT ON DATABASE :"DBNAME" TO :"login";
GRANT USAGE ON SCHEMA public TO :"login";

-- The columns the program reads, and the ones the account settings write. The centre's name,
-- its responsible manager and the user name stay with the vendor.
GRANT SELECT (ID, USER_NAME, PASS, KURS_ADI, MESUL_MUDUR, ADRES, TELEFON,
              IL_SAG_MUD1, IL_SAG_MUD2, IL_SAG_MUD3, MAIL_ADRESS)
  ON KIMLIK_LISANS TO :"login";
GRANT UPDATE (PASS, ADRES, TELEFON, IL_SAG_MUD1, IL_SAG_MUD2, IL_SAG_MUD3)
  ON KIMLIK_LISANS TO :"login";
