#include "app/command_line.h"

#include "app/banner.h"
#include "app/driver.h"
#include "app/options.h"
#include "app/run_file_names.h"
#include "app/split_netlists.h"
#include "util/message_text.h"
#include "util/path.h"
#include "util/spice_value.h"
#include "util/utility.h"

#include <getopt.h>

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

// An option's value that must be a whole number from 1 to INT_MAX, written in
// decimal: "2.9", "4x", "1e12" and "99999999999" are not. Blanks around it are
// allowed, as are a leading "+" and leading zeros.
bool positive_int_value(const std::string& text, int& value) {
  const char* begin = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (!std::isdigit(static_cast<unsigned char>(begin[*begin == '+' ? 1 : 0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(begin, &end, 10);
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0' || errno == ERANGE || number < 1 || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

// An option's value read as the netlist reads values, scale letters included
// ("1Meg" is 1e6, "10G" 1e10; "1M" is milli, as in SPICE). False when the text
// holds no number.
bool real_value(const std::string& text, double& value) {
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  return spice_value(std::string_view(text).substr(first), value);
}

// "** Error: <what>, not "<text>"" for an option value; returns -1, the
// command line's status for a usage error.
int refuse_value(const char* what, const std::string& text) {
  std::cout << "** Error: " << what << ", not \"" << message_excerpt(text) << "\"" << std::endl;
  return -1;
}

void print_range(const ReductionOptions& opts, bool fmin_given, bool fmax_given) {
  std::cout << "** the frequency range is : [" << opts.fmin << ", " << opts.fmax << "]"
            << std::endl;
  if (!fmin_given && !fmax_given) {
    std::cout << "** Warning: the frequency range is default, please set it as the interested range"
              << std::endl;
  }
}

}  // namespace

int run_command_line(int argc, char* argv[]) {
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

  print_banner();
  if (argc <= 1) {
    print_usage();
    return -1;
  }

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
      case 'i':
        input = copied_text(optarg);
        break;
      case 'o':
        output = copied_text(optarg);
        break;
      case 'q':
        order_text = optarg;
        order_given = true;
        break;
      case 'm':
        opts.mode = copied_text(optarg);
        if (opts.mode != "delay" && opts.mode != "analog") {
          std::cout << "** Error: mode should be only 'delay' or 'analog'\n";
          return -1;
        }
        break;
      case 'n':
        nsamp_text = optarg;
        nsamp_given = true;
        break;
      case 'a':
        fmax_text = optarg;
        fmax_given = true;
        break;
      case 'b':
        fmin_text = optarg;
        fmin_given = true;
        break;
      case 'c':
        opts.alg = optarg;
        break;
      case 'e':
        err_text = optarg;
        err_given = true;
        break;
      case 'd':
        opts.optimize = true;
        break;
      default:  // -h, an unknown option or a missing value (getopt_long has said which)
        print_usage();
        return -1;
    }
  }

  std::cout << "** checking the input arguments ..." << std::endl;
  const std::string stem = path_stem(input);
  if (output == kNotSet) output = stem + "_r.sp";
  if (optind < argc) {
    std::cout << "** Error: not regonized argument: " << argv[optind] << std::endl;
    print_usage();
    return -1;
  }
  if (input == kNotSet) {
    std::cout << "** Error: input file name is null" << std::endl;
    return -1;
  }
  if (order_given && !positive_int_value(order_text, opts.order)) {
    std::cout << "** Error: the reduced order should be a positive integer!" << std::endl;
    return -1;
  }
  if (nsamp_given && !positive_int_value(nsamp_text, opts.nsamp)) {
    std::cout << "** Error: the number of sampling points should be a positive integer!" << std::endl;
    return -1;
  }
  // Every value is checked whatever the mode: one that is no value of its
  // option is a typing error also where the mode does not use it.
  if (fmin_given && !real_value(fmin_text, opts.fmin))
    return refuse_value("the minimum frequency (-b, --fmin) should be a number in hertz", fmin_text);
  if (fmax_given && !real_value(fmax_text, opts.fmax))
    return refuse_value("the maximum frequency (-a, --fmax) should be a number in hertz", fmax_text);
  // No residual falls below a threshold of 0 or less, and the adaptive loop
  // would run to its cap.
  if (err_given && !(real_value(err_text, opts.err) && opts.err > 0.0 && std::isfinite(opts.err)))
    return refuse_value("the error threshold (-e) should be a positive finite number", err_text);
  if (opts.alg != "by_order" && opts.alg != "adaptive")
    return refuse_value("the method (-c, --alg) should be only 'by_order' or 'adaptive'", opts.alg);
  // Only the analog methods use the range; the driver refuses a range that
  // does not lie above 0 or is not finite.
  if (opts.mode == "analog" && opts.fmin > opts.fmax) {
    std::cout << "** Error: the minimum frequency " << opts.fmin << " (-b, --fmin) is above the maximum frequency "
              << opts.fmax << " (-a, --fmax)" << std::endl;
    return -1;
  }
  // The output is created or emptied before the input is read, and the
  // companion files beside the input are read and deleted: an output that is
  // one of them would lose the input or the model.
  if (same_file(output, input)) {
    std::cout << "** Error: the output file " << output << " is the input file; choose another with -o"
              << std::endl;
    return -1;
  }
  if (output_is_companion_file(output, stem)) return -1;

  if (opts.mode == "delay") {
    std::cout << "** the reduction order in delay mode is " << opts.order << std::endl;
  } else if (opts.alg == "by_order") {
    std::cout << "** the number of sample points in analog mode is " << opts.nsamp << std::endl;
    std::cout << "** the reduction order in analog mode is " << opts.order << std::endl;
    print_range(opts, fmin_given, fmax_given);
  } else if (opts.alg == "adaptive") {
    std::cout << "** adaptive algorithm used, the number of sample points will be determined "
                 "automatically"
              << std::endl;
    print_range(opts, fmin_given, fmax_given);
  }
  std::cout << "** input arguments check passed!" << std::endl << std::endl;

  const std::string info_path = stem + ".info";
  std::ifstream info(info_path.c_str());
  bool single = false;
  if (!info.is_open()) {
    single = true;
  } else {
    int flag = 0;
    if (info >> flag && flag == 1) single = true;
  }

  if (single) {
    std::cout << "** only one interconnect netlist detected..." << std::endl;
    info.close();
    // The output is emptied below: an input that cannot be read (a misspelt
    // name, a split netlist already reduced) must not cost an earlier model.
    std::string why;
    if (!is_readable_file(input, why)) {
      std::cerr << "** Error: cannot read the input netlist " << input << ": " << why << std::endl;
      return 1;
    }
    std::ofstream out(output.c_str());
    if (!out.is_open()) {
      std::cout << "** Error: cannot open the output file " << output << " for writing"
                << std::endl;
      return -1;
    }
    write_netlist_header(out);
    out.close();
    if (out.fail()) {
      std::cout << "** Error: cannot write the output file " << output << std::endl;
      return -1;
    }
    const int result = reduce_netlist(input, opts, output, 0, true);
    // A script must tell a model or a complete copy from a run that wrote
    // neither (the reasons are on the console).
    return result == kNetlistReduced || result == kNetlistCopied ? 0 : 1;
  }

  // A count that cannot be read would leave every piece unreduced, and the
  // files holding them deleted at the end.
  int pieces = 0;
  if (!(info >> pieces)) {
    std::cerr << "** Error: cannot read the number of interconnects from " << info_path
              << "; it should hold 0 and the number of pieces of " << stem << ".int" << std::endl;
    return -1;
  }
  std::cout << "** " << pieces << " interconnects detected..." << std::endl;
  std::cout << "** begin to reduce interconnects .." << std::endl;
  info.close();
  return reduce_split_netlists(stem + ".int", info_path, pieces, opts, output);
}
