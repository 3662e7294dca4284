#include "app/command_line.h"

#include "app/banner.h"
#include "app/options.h"
#include "app/run_file_names.h"
#include "app/run_files.h"
#include "app/single_netlist.h"
#include "app/split_netlists.h"
#include "util/message_text.h"
#include "util/path.h"
#include "util/spice_value.h"
#include "util/utility.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char* const kNotSet = "not_set";

// Keeps an option's text the way the tool keeps every copied string.
std::string copied_text(const char* text) {
  char* copy = copy_string(text);
  std::string result = copy != nullptr ? copy : "";
  delete[] copy;
  return result;
}

// A whole number from `least` to INT_MAX, written in decimal: "2.9", "4x",
// "1e12", "0x3", "-3" and "99999999999" are not. Blanks around it are
// allowed, as are a leading "+" and leading zeros.
bool whole_number(const std::string& text, long least, int& value) {
  const char* begin = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (!std::isdigit(static_cast<unsigned char>(begin[*begin == '+' ? 1 : 0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(begin, &end, 10);
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0' || errno == ERANGE || number < least || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

// An option's value that must be a whole number from 1 to INT_MAX.
bool positive_int_value(const std::string& text, int& value) { return whole_number(text, 1, value); }

// An option's value read as the netlist reads values, scale letters included
// ("1Meg" is 1e6, "10G" 1e10; "1M" is milli, as in SPICE). False when the text
// holds no number.
bool real_value(const std::string& text, double& value) {
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  return spice_value(std::string_view(text).substr(first), value);
}

// "** Error: <what>, not "<text>"" for an option value; returns false.
bool refuse_value(const char* what, const std::string& text) {
  std::cout << "** Error: " << what << ", not \"" << message_excerpt(text) << "\"" << std::endl;
  return false;
}

void print_range(const ReductionOptions& opts, bool fmin_given, bool fmax_given) {
  std::cout << "** the frequency range is : [" << opts.fmin << ", " << opts.fmax << "]"
            << std::endl;
  if (!fmin_given && !fmax_given) {
    std::cout << "** Warning: the frequency range is default, please set it as the interested range"
              << std::endl;
  }
}

// What the command line says, as read.
struct CommandLine {
  ReductionOptions opts;
  std::string input = kNotSet;
  std::string output = kNotSet;
  bool fmin_given = false;
  bool fmax_given = false;
  // The last text given for each numeric option (when its flag is set). The
  // values are read after all options, so that a later option overrides
  // an earlier one, and checked with the other option errors.
  std::string order_text, nsamp_text, fmin_text, fmax_text, err_text;
  bool order_given = false, nsamp_given = false, err_given = false;
  const char* stray = nullptr;  // the first word that is neither an option nor a value
};

// getopt_long over the words, each option handled in command-line order.
// False after a usage error (the usage text or the mode error printed).
bool read_options(int argc, char* argv[], CommandLine& cl) {
  static const struct option long_options[] = {
      {"nsamp", required_argument, nullptr, 'n'},
      {"fmax", required_argument, nullptr, 'a'},
      {"fmin", required_argument, nullptr, 'b'},
      {"alg", required_argument, nullptr, 'c'},
      {nullptr, 0, nullptr, 0},
  };
  optind = 0;  // glibc: a full re-initialisation, so the parser can run again
  int option;
  while ((option = getopt_long(argc, argv, "a:b:c:i:q:hm:o:e:n:d", long_options, nullptr)) != -1) {
    switch (option) {
      case 'i': cl.input = copied_text(optarg); break;
      case 'o': cl.output = copied_text(optarg); break;
      case 'q': cl.order_text = optarg; cl.order_given = true; break;
      case 'm':
        cl.opts.mode = copied_text(optarg);
        if (cl.opts.mode != "delay" && cl.opts.mode != "analog") {
          std::cout << "** Error: mode should be only 'delay' or 'analog'\n";
          return false;
        }
        break;
      case 'n': cl.nsamp_text = optarg; cl.nsamp_given = true; break;
      case 'a': cl.fmax_text = optarg; cl.fmax_given = true; break;
      case 'b': cl.fmin_text = optarg; cl.fmin_given = true; break;
      case 'c': cl.opts.alg = optarg; break;
      case 'e': cl.err_text = optarg; cl.err_given = true; break;
      case 'd': cl.opts.optimize = true; break;
      default:  // -h, an unknown option or a missing value (getopt_long has said which)
        print_usage();
        return false;
    }
  }
  if (optind < argc) cl.stray = argv[optind];
  return true;
}

// The option values, in the order in which their errors are reported. False
// after the error line.
bool check_values(CommandLine& cl) {
  ReductionOptions& opts = cl.opts;
  if (cl.stray != nullptr) {
    std::cout << "** Error: not regonized argument: " << cl.stray << std::endl;
    print_usage();
    return false;
  }
  if (cl.input == kNotSet) {
    std::cout << "** Error: input file name is null" << std::endl;
    return false;
  }
  if (cl.order_given && !positive_int_value(cl.order_text, opts.order)) {
    std::cout << "** Error: the reduced order should be a positive integer!" << std::endl;
    return false;
  }
  if (cl.nsamp_given && !positive_int_value(cl.nsamp_text, opts.nsamp)) {
    std::cout << "** Error: the number of sampling points should be a positive integer!" << std::endl;
    return false;
  }
  // Every value is checked whatever the mode: one that is no value of its
  // option is a typing error also where the mode does not use it.
  if (cl.fmin_given && !real_value(cl.fmin_text, opts.fmin))
    return refuse_value("the minimum frequency (-b, --fmin) should be a number in hertz", cl.fmin_text);
  if (cl.fmax_given && !real_value(cl.fmax_text, opts.fmax))
    return refuse_value("the maximum frequency (-a, --fmax) should be a number in hertz", cl.fmax_text);
  // No residual falls below a threshold of 0 or less, and the adaptive loop
  // would run to its cap.
  if (cl.err_given && !(real_value(cl.err_text, opts.err) && opts.err > 0.0 && std::isfinite(opts.err)))
    return refuse_value("the error threshold (-e) should be a positive finite number", cl.err_text);
  if (opts.alg != "by_order" && opts.alg != "adaptive")
    return refuse_value("the method (-c, --alg) should be only 'by_order' or 'adaptive'", opts.alg);
  // Only the analog methods use the range; the driver refuses a range that
  // does not lie above 0 or is not finite.
  if (opts.mode == "analog" && opts.fmin > opts.fmax) {
    std::cout << "** Error: the minimum frequency " << opts.fmin << " (-b, --fmin) is above the maximum frequency "
              << opts.fmax << " (-a, --fmax)" << std::endl;
    return false;
  }
  return true;
}

// The output is replaced or appended to, and the companion files beside the
// input are read and deleted: an output that is the input or one of them
// would lose the input or the model. False after the error line.
bool check_output(const CommandLine& cl, const std::string& stem) {
  if (same_file(cl.output, cl.input)) {
    std::cout << "** Error: the output file " << cl.output << " is the input file; choose another with -o"
              << std::endl;
    return false;
  }
  return !output_is_companion_file(cl.output, stem);
}

void print_plan(const CommandLine& cl) {
  const ReductionOptions& opts = cl.opts;
  if (opts.mode == "delay") {
    std::cout << "** the reduction order in delay mode is " << opts.order << std::endl;
  } else if (opts.alg == "by_order") {
    std::cout << "** the number of sample points in analog mode is " << opts.nsamp << std::endl;
    std::cout << "** the reduction order in analog mode is " << opts.order << std::endl;
    print_range(opts, cl.fmin_given, cl.fmax_given);
  } else if (opts.alg == "adaptive") {
    std::cout << "** adaptive algorithm used, the number of sample points will be determined "
                 "automatically"
              << std::endl;
    print_range(opts, cl.fmin_given, cl.fmax_given);
  }
  std::cout << "** input arguments check passed!" << std::endl << std::endl;
}

// What <stem>.info makes of the input.
enum class InputKind {
  single,  // no .info, or one whose flag is 1
  split,   // a split netlist of `pieces` pieces
  refused  // an .info that stands but cannot be read, or whose count is no whole number >= 0
};

// Reads <stem>.info: its flag, and for a split netlist the number of pieces.
// A missing file is a single netlist; one that stands but cannot be read
// would make a single run of a split netlist's name, and a count that is not
// one would leave pieces unreduced and their files deleted: both are refused
// with an error line.
InputKind read_info(const std::string& info_path, const std::string& int_path, int& pieces) {
  struct stat there;
  if (stat(info_path.c_str(), &there) != 0 && (errno == ENOENT || errno == ENOTDIR)) return InputKind::single;
  std::string why;
  if (!is_readable_file(info_path, why)) {
    std::cerr << "** Error: cannot read " << info_path << ": " << why << std::endl;
    return InputKind::refused;
  }
  std::ifstream info(info_path.c_str());
  int flag = 0;
  if (info >> flag && flag == 1) return InputKind::single;
  std::string count;
  if (!(info >> count) || !whole_number(count, 0, pieces)) {
    std::cerr << "** Error: cannot read the number of interconnects from " << info_path
              << "; it should hold 0 and the number of pieces of " << int_path << std::endl;
    return InputKind::refused;
  }
  return InputKind::split;
}

}  // namespace

int run_command_line(int argc, char* argv[]) {
  print_banner();
  if (argc <= 1) {
    print_usage();
    return -1;
  }
  CommandLine cl;
  if (!read_options(argc, argv, cl)) return -1;
  std::cout << "** checking the input arguments ..." << std::endl;
  const std::string stem = path_stem(cl.input);
  if (cl.output == kNotSet) cl.output = stem + "_r.sp";
  if (!check_values(cl) || !check_output(cl, stem)) return -1;
  print_plan(cl);

  int pieces = 0;
  const InputKind kind = read_info(stem + ".info", stem + ".int", pieces);
  if (kind == InputKind::refused) return -1;
  // From here on the run makes files, and a signal undoes them.
  stop_runs_on_signals();
  if (kind == InputKind::single) return reduce_single_netlist(cl.input, cl.opts, cl.output);
  std::cout << "** " << pieces << " interconnects detected..." << std::endl;
  std::cout << "** begin to reduce interconnects .." << std::endl;
  return reduce_split_netlists(stem + ".int", stem + ".info", pieces, cl.opts, cl.output);
}
