/*
 * Turns a fault plan into command-line arguments and back, so that the test process can hand its
 * plan to the server it starts. FaultPlanArguments writes one argument per fault, and
 * ParseFaultArgument adds one argument at a time to a plan; errors travel by errno name, fields
 * are parted by colons.
 */
#include "support/fault_plan.h"

#include <string.h>

#include <cstdlib>
#include <sstream>

namespace {

std::vector<std::string> Fields(const std::string& argument) {
  std::vector<std::string> fields;
  std::stringstream parts(argument);
  for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
  // getline yields no field after a final colon, so "close:A:" would give two fields; the empty
  // third is added here.
  if (!argument.empty() && argument.back() == ':') fields.emplace_back();
  return fields;
}

bool Number(const std::string& text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // strtol stops at once on empty text with *end already '\0', hence the separate test. The upper
  // limit also keeps the cast to int from overflowing.
  if (text.empty() || *end != '\0' || parsed < 0 || parsed > 1000000) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

int ErrnoNamed(const std::string& name) {
  for (int error = 1; error < 200; ++error) {
    const char* known = strerrorname_np(error);
    if (known != nullptr && name == known) return error;
  }
  // 0 means no such name, which ParseFaultArgument refuses.
  return 0;
}

std::string ErrnoName(int error) {
  const char* known = strerrorname_np(error);
  // A number written for want of a name is not read back by ErrnoNamed.
  return known != nullptr ? known : std::to_string(error);
}

std::vector<std::string> FaultPlanArguments(const FaultPlan& plan) {
  std::vector<std::string> arguments;
  for (const CloseFault& fault : plan.closes)
    arguments.push_back("close:" + fault.path + ":" + ErrnoName(fault.error));
  for (const ListingFault& fault : plan.listings) {
    arguments.push_back("listing:" + fault.folder + ":" + std::to_string(fault.entries) + ":" +
                        std::to_string(fault.fromListing) + ":" + ErrnoName(fault.error));
  }
  if (plan.events) arguments.emplace_back("events");
  return arguments;
}

bool ParseFaultArgument(const std::string& argument, FaultPlan& plan, std::string& error) {
  if (argument == "events") {
    plan.events = true;
    return true;
  }
  const std::vector<std::string> fields = Fields(argument);
  // A path with a colon in it gives more fields and is refused.
  if (fields.size() == 3 && fields[0] == "close") {
    CloseFault fault{fields[1], ErrnoNamed(fields[2])};
    if (fault.path.empty() || fault.error == 0) {
      error = "a close fault needs a path and an errno name: " + argument;
      return false;
    }
    plan.closes.push_back(fault);
    return true;
  }
  if (fields.size() == 5 && fields[0] == "listing") {
    ListingFault fault;
    // An empty folder is allowed: it is the mount point itself. "listing:VELOMAR:3:2:EIO" lets
    // three entries through, "." and ".." among them, then fails, from the folder's second listing
    // on.
    fault.folder = fields[1];
    fault.error = ErrnoNamed(fields[4]);
    if (!Number(fields[2], fault.entries) || !Number(fields[3], fault.fromListing) ||
        fault.fromListing < 1 || fault.error == 0) {
      error = "a listing fault is listing:FOLDER:ENTRIES:FROM:ERRNO: " + argument;
      return false;
    }
    plan.listings.push_back(fault);
    return true;
  }
  error = "not a fault: " + argument;
  return false;
}
