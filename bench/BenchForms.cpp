/*
 * Sets up the program's forms for benchmarks without running the application's main.
 */
#include "bench/BenchForms.h"

#include "core/collection/LiveCollection.h"
#include "core/settings/Settings.h"
#include "ui/forms/Forms.h"

void CreateBenchForms()
{
    // Static, since the collection must outlive the forms made from it.
    static LiveCollection collection(&LiveCollection::FromSettings, "ja_JP");
    static ProgramSettings settings;
    CreateForms(collection, settings);
}
