#include "netlist/writer.h"

#include "util/line_split.h"
#include "util/text_io.h"
#include "util/utility.h"

#include <cstdio>
#include <iostream>

namespace {

// 15 significant digits, the exponent form below 1e-4 and from 1e15 on.
std::string format_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A current source named <x>_qurel_<...> marks a place for the surrounding
// circuit and is not a port of the reduced netlist.
bool is_marker(const std::string& name) {
  const std::vector<std::string> fields = split_line(name, "_");
  return fields.size() >= 2 && fields[1] == "qurel";
}

// The netlist name of every port node (empty for the others), indexed by node
// number: the terminals of the current sources, then of the voltage sources,
// each in port order.
std::vector<std::string> port_node_names(const RealizedModel& realized, const ModelPorts& ports) {
  std::vector<std::string> names(static_cast<size_t>(realized.n_nodes) + 1);
  auto name_ends = [&names](const std::vector<SourceEnds>& ends, const std::vector<std::string>& terminals) {
    for (size_t k = 0; k < ends.size(); ++k) {
      if (ends[k].node1 > 0) names[ends[k].node1] = terminals[2 * k];
      if (ends[k].node2 > 0) names[ends[k].node2] = terminals[2 * k + 1];
    }
  };
  name_ends(realized.isrc_ends, ports.isrc_terminals);
  name_ends(realized.vsrc_ends, ports.vsrc_terminals);
  return names;
}

// The suffix of every generated name of the call.
std::string name_suffix(const RealizedModel& realized, const WriteSettings& settings) {
  return generated_name_suffix(
      settings.piece_index, settings.reserved_names != nullptr ? *settings.reserved_names : ReservedNames(),
      realized.n_nodes,
      {{'c', static_cast<int>(realized.capacitors.size())},
       {'r', static_cast<int>(realized.resistors.size())},
       {'l', static_cast<int>(realized.inductors.size())},
       {'g', static_cast<int>(realized.transconductances.size())}});
}

// The lines of a realised model, as described at write_realized_model.
std::string netlist_text(const RealizedModel& realized, const ModelPorts& ports, const WriteSettings& settings) {
  const std::vector<std::string> port_name = port_node_names(realized, ports);
  const std::string suffix = name_suffix(realized, settings);
  auto node_text = [&](int node) -> std::string {
    if (node == 0) return "0";
    if (node < 0) return suffix;  // an end that was never found
    if (!port_name[node].empty()) return port_name[node];
    return int_to_string(node) + suffix;
  };

  std::string text;
  auto add_elements = [&](const char* letter, const std::vector<Element>& elements) {
    for (size_t k = 0; k < elements.size(); ++k) {
      const Element& e = elements[k];
      text += letter + std::to_string(k) + suffix + " " + node_text(e.node1) + " " + node_text(e.node2) + " " +
              format_value(e.value) + "\n";
    }
  };
  add_elements("C", realized.capacitors);
  add_elements("R", realized.resistors);
  add_elements("L", realized.inductors);
  for (size_t k = 0; k < realized.transconductances.size(); ++k) {
    const Transconductance& g = realized.transconductances[k];
    text += "G" + std::to_string(k) + suffix + " " + node_text(g.out) + " 0 " + node_text(g.in) + " 0 " +
            format_value(g.value) + "\n";
  }
  for (size_t l = 0; l < realized.isrc_ends.size(); ++l) {
    if (is_marker(ports.isrc_names[l])) continue;
    text += ports.isrc_names[l] + " " + node_text(realized.isrc_ends[l].node1) + " " +
            node_text(realized.isrc_ends[l].node2) + " 0\n";
  }
  for (size_t m = 0; m < realized.vsrc_ends.size(); ++m) {
    text += ports.vsrc_names[m] + " " + node_text(realized.vsrc_ends[m].node1) + " " +
            node_text(realized.vsrc_ends[m].node2) + " 0\n";
  }
  if (settings.single) text += "\n.end\n";
  return text;
}

}  // namespace

WriteStatus write_realized_model(const RealizedModel& realized, const ModelPorts& ports,
                                 const WriteSettings& settings) {
  std::string text = netlist_text(realized, ports, settings);
  // Every byte is checked, and a model that does not reach the file whole is
  // taken out again: the output never holds a part of one.
  TextWriter out;
  if (open_appending_writer(out, settings.output)) {
    out.buffer.swap(text);
    if (close_writer(out)) return WriteStatus::ok;
  }
  std::cout << "** Error: " << write_failure_text(out) << "; the output is left as it was before this netlist"
            << std::endl;
  return WriteStatus::output_not_writable;
}

WriteStatus write_reduced_netlist(const ReducedModel& model, const ModelPorts& ports,
                                  const RealizeOptions& options, const WriteSettings& settings) {
  RealizedModel realized;
  const WriteStatus status = realize_model(model, ports.n_isrc_nodes, ports.n_vsrc_nodes, options, realized);
  if (status != WriteStatus::ok) return status;
  return write_realized_model(realized, ports, settings);
}
