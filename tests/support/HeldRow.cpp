/*
 * Installs a per-table insert trigger that counts rows with one shared sequence and, at the chosen
 * count, waits for an advisory lock that the plant session takes as the last step.
 */
#include "support/HeldRow.h"

namespace limsbridge::testing {

bool holdInsertedRow(PlantDb& plant, const QString& table, int row) {
    // setval with false makes the next value 1, so row 3 is the third insert and row 0 never
    // matches; the sequence is one for all tables, so each call restarts the count. Table
    // public.samples gives trigger hold_row_public_samples.
    const QString trigger = "hold_row_" + QString(table).replace('.', '_');
    // A sequence counts the rows, since no rollback rewinds it: the row is
    // held once, whatever is written again after it.
    return plant.exec("CREATE SEQUENCE IF NOT EXISTS public.rows_inserted") &&
           plant.exec("SELECT setval('public.rows_inserted', 1, false)") &&
           plant.exec("CREATE OR REPLACE FUNCTION public." + trigger +
                      "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN IF "
                      "nextval('public.rows_inserted') = " +
                      QString::number(row) + " THEN PERFORM pg_advisory_xact_lock(" +
                      QString::number(kHeldRowLock) + "); END IF; RETURN NEW; END $$") &&
           plant.exec("DROP TRIGGER IF EXISTS " + trigger + " ON " + table) &&
           plant.exec("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + table +
                      " FOR EACH ROW EXECUTE FUNCTION public." + trigger + "()") &&
           plant.exec("SELECT pg_advisory_lock(" + QString::number(kHeldRowLock) + ")");
}

bool releaseHeldRow(PlantDb& plant) {
    return plant.exec("SELECT pg_advisory_unlock_all()");
}

} // namespace limsbridge::testing
