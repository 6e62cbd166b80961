-- The login OrvaKimlik connects with on the central PostgreSQL server. It reads the centre
-- accounts and changes the columns the account settings change; it owns nothing, creates
-- nothing and reaches no other table, and no other database of the server.
--
-- Run it once as the owner of KIMLIK_LISANS (or a superuser), connected to the accounts database:
--
--   psql -h db.example.com -U orva_owner -d orva \
--        -v login=orva_kimlik -v password='a long random password' -f postgresql-login.sql
--
-- then write the same login and password into each centre's Database.ini (User=, Password=).
-- The login's password travels only over TLS with the server verified (see database-server.md);
-- give the login a hostssl line in pg_hba.conf and no host line.

\set ON_ERROR_STOP on

-- All or nothing: a failure anywhere leaves the server as it was.
BEGIN;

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

-- The server's other databases. The login gets CONNECT and TEMP there from PUBLIC, which holds
-- them by default; PostgreSQL has no way to deny a role what PUBLIC holds, and revoking from the
-- login alone changes nothing. So, in each other database this script's runner may change (it
-- owns it, or is a superuser) and PUBLIC holds either right, the right is taken from PUBLIC and
-- given back to every role that exists now but the login: nobody who could connect before loses
-- it, and the login keeps none (nor any it was given by name). A role made later gets no right
-- there through PUBLIC and needs its own GRANT CONNECT (and TEMP); a database made later gives
-- them to PUBLIC again, until this part runs again there. Databases the runner may not change
-- are named in a notice and left as they are: ask their owner. template0 takes no connection at
-- all and is left out.
SELECT set_config('orva.login', :'login', true) AS login_setting \gset
DO $$
DECLARE
    login text := current_setting('orva.login');
    target record;
    grantee record;
    privilege text;
BEGIN
    FOR target IN
        SELECT d.datname, d.datdba, coalesce(d.datacl, acldefault('d', d.datdba)) AS acl
          FROM pg_database d
         WHERE d.datname <> current_database() AND d.datallowconn
    LOOP
        IF NOT (pg_has_role(current_user, target.datdba, 'USAGE')
                OR (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)) THEN
            RAISE NOTICE 'left as it is, not owned by %: database %', current_user, target.datname;
            CONTINUE;
        END IF;
        BEGIN
            EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM %I', target.datname, login);
            FOREACH privilege IN ARRAY ARRAY['CONNECT', 'TEMPORARY'] LOOP
                CONTINUE WHEN NOT EXISTS (SELECT 1 FROM aclexplode(target.acl) a
                                           WHERE a.grantee = 0 AND a.privilege_type = privilege);
                FOR grantee IN
                    SELECT rolname FROM pg_roles
                     WHERE rolname <> login AND rolname NOT LIKE 'pg\_%'
                LOOP
                    BEGIN
                        EXECUTE format('GRANT %s ON DATABASE %I TO %I', privilege, target.datname, grantee.rolname);
                    EXCEPTION WHEN undefined_object THEN
                        -- The role was dropped while this ran: it needs no right.
                        NULL;
                    END;
                END LOOP;
                EXECUTE format('REVOKE %s ON DATABASE %I FROM PUBLIC', privilege, target.datname);
            END LOOP;
        EXCEPTION WHEN invalid_catalog_name OR internal_error THEN
            -- The database was dropped while this ran ("tuple concurrently deleted"): nothing
            -- left to take. Anything else is an error.
            IF EXISTS (SELECT 1 FROM pg_database WHERE datname = target.datname) THEN
                RAISE;
            END IF;
        END;
    END LOOP;
END
$$;

COMMIT;
