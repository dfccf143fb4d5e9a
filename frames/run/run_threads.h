#pragma once

// The cores this process may run on: a run's jobs when it is not told (RunPlan).
int SystemCores();
