/*
 * Gathers two facts of a parsed netlist's tables: why its G is singular by structure, if it is,
 * and whether every off-diagonal node stamp of G is followed at once by an equal mirror.
 */
#include "netlist/netlist_checks.h"

#include "netlist/dc_paths.h"

bool stamps_keep_conductance_symmetric(const NetlistTables& t) {
  const StampMap& g = t.g_stamps;
  auto is_node = [&](int id) { return t.unknowns[id] >= 1 && t.unknowns[id] <= t.n_nodes; };
  for (size_t k = 0; k < g.size(); ++k) {
    const Stamp& s = g[k];
    if (s.row == s.col || !is_node(s.row) || !is_node(s.col)) continue;
    // The first of a pair and its mirror right after it, same value.
    if (k + 1 < g.size() && g[k + 1].row == s.col && g[k + 1].col == s.row && g[k + 1].value == s.value) {
      // Steps over the mirror so it is not tested as the first of a pair: stamps (2,3,-g),
      // (3,2,-g) pass as one pair.
      ++k;
      continue;
    }
    return false;
  }
  return true;
}

NetlistChecks check_netlist(const std::string& path, const NetlistTables& tables) {
  NetlistChecks checks;
  checks.dc_fault = dc_fault_cause(path, tables);
  checks.symmetric_conductance = stamps_keep_conductance_symmetric(tables);
  return checks;
}
