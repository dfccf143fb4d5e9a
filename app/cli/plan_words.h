#pragma once

#include <QString>

#include "run_plan.h"

// The plan in the run's language, for --verbose: PlanText's English, word for word.
QString PlanWords(const RunPlan& plan, bool live);
