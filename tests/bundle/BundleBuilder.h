#pragma once

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "platform/PropertyListWriter.h"

namespace fotolode::bundle_tests {

// The bundle's tests start programs and read what they wrote with the test kit's helpers.
using fixtures::ChildProcess;
using fixtures::eventually;
using fixtures::FinishedRun;
using fixtures::readText;
using fixtures::runToEnd;
using fixtures::writeText;

// The application bundle the build made, which the tests copy and never change.
std::filesystem::path builtBundle();

// Info.plist of a bundle with these names, in the given format.
void writeInfoPlist(const std::filesystem::path& bundle, const std::string& name, const std::string& executable,
                    PropertyListFormat format = PropertyListFormat::Xml);
PropertyListFormat formatOf(const std::filesystem::path& infoPlist);
// "CFBundleName" of a bundle, or "" when its property list has none.
std::string bundleName(const std::filesystem::path& bundle);
// Changes only "CFBundleName", keeping every other key and the file's format.
void setBundleName(const std::filesystem::path& bundle, const std::string& name);

// A small bundle of the test's own: an Info.plist, an executable shell script and a relaunch tool.
void makeBundle(const std::filesystem::path& bundle, const std::string& name,
                PropertyListFormat format = PropertyListFormat::Xml);
// A copy of the built bundle (its files copied, not linked, so the copy runs as itself).
void copyBuiltBundle(const std::filesystem::path& to);
// Replaces the bundle's relaunch tool with a script that writes its arguments, one a line, to `record`.
void installRecordingRelaunchTool(const std::filesystem::path& bundle, const std::filesystem::path& record);
void writeExecutable(const std::filesystem::path& file, const std::string& script);

}  // namespace fotolode::bundle_tests
