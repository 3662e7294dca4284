// SPICE netlist parser: reads one netlist into MNA form (C dx/dt + G x = B u)
// and writes the four exchange files beside it.
//
// Cards, recognised by their first field (fields are separated by blanks and
// tabs; every line counts, the first one included, up to a line whose first
// field is .end in any case, after which nothing is read; a UTF-8 byte-order
// mark at the start of the file is skipped):
//   R name n1 n2 value        conductance 1/value between n1 and n2
//   C name n1 n2 value        capacitance between n1 and n2
//   L name n1 n2 value        inductor current unknown; value on C's diagonal
//   G name n1 n2 n3 n4 value  transconductance from (n3, n4) into (n1, n2)
//   V name n1 n2 ...          voltage-source port (the value is not read)
//   I name n1 n2 ...          current-source port (the value is not read)
// Element letters in either case; values are SPICE numbers with a scale
// suffix (util/spice_value.h). An R, C, L or G card may give the multiplier
// m=<value> after its value (netlist/card_multiplier.h): m elements in
// parallel, R/m, C*m, L/m, G*m. Names compare without regard to case, as SPICE
// compares them (util/name_index.h); the source cards' terminals keep their
// own spelling. Node "0" is ground, and so is gnd in any case (counted in one
// "** Warning: " line). Unknowns: the nodes 1..N in order of first mention,
// the inductors N+1..N+L, the voltage sources N+L+1..N+L+nV; ports: the
// voltage sources 1..nV, the current sources nV+1..nV+nI, each in card order.
//
// .subckt (in any case) refuses the netlist; D, M, Q and J cards stop the
// reading with kParseNonlinearDevice; the cards of every other letter (K, E,
// F, H, X, and A, B, N, O, P, S, T, U, W, Y, Z) and .include / .lib lines are
// counted and named in one "** Warning: " line per kind; everything else
// (comments, continuation lines, .tran and other dot commands, lines that
// begin with no letter) is ignored.
#pragma once

#include "netlist/exchange_files.h"
#include "netlist/netlist_checks.h"

#include <string>
#include <string_view>

// True for the first field of a .end card, in any case: SPICE reads nothing
// after it. .ends (the end of a subcircuit) and .endc are other commands.
bool is_end_card(std::string_view first);

// Reads the netlist at path into tables (emptied first). Returns 1 when it was
// read; 0 when it was refused: it cannot be opened ("Error: Could not open
// file: " on standard error), is no regular file (a directory, a device, a
// pipe: an "** Error: " line), holds a .subckt line ("Should no subckts \n"), or
// a card is malformed or contradicts another (an "** Error: " line naming the
// file, the line and the card). A nonlinear device card (D, M, Q, J) stops the
// reading at once with kParseNonlinearDevice, after "Error: None-linear
// element detected, please run varnex_split first." on standard error; the
// tables are then empty. The netlist holds what the tool cannot model, so
// the caller ends the run (status 1).
int read_netlist(const std::string& path, NetlistTables& tables);

// What read_netlist and parse_netlist return for a nonlinear device card.
const int kParseNonlinearDevice = -2;

// read_netlist, then write_exchange_files. Returns 1 when the netlist was read
// and the exchange files were written, 0 when it was refused, -1 when an
// exchange file could not be written (a message says why), and
// kParseNonlinearDevice as read_netlist does; in all but the first no
// exchange file is left.
// With checks, the tables are also checked (netlist/netlist_checks.h) for what
// makes the conductance matrix singular by its structure (a net without a DC
// path to ground, a loop of inductors), naming a node or an inductor, and for
// a conductance matrix that is symmetric by its stamps; the exchange files
// are written either way: the caller decides.
int parse_netlist(std::string path, NetlistChecks* checks = nullptr);
