#pragma once

// The forms as main makes them, on the files the settings name now: one
// collection that follows the settings and the program's own settings at a
// first start, both kept for the whole run.
void CreateBenchForms();
