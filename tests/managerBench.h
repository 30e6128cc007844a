// bank_bench's failover rows driven by a real failover manager: 8 machines
// depositing on a pg_auto_failover formation when the primary's host dies,
// once with the monitor's default timings and once with tuned ones.
#pragma once

// Prints the rows; nonzero when a formation could not be made or a
// machine never posted again.
int managerRows();
