/*
 * Makes, alters and inspects application bundles for the migration and install tests. A bundle
 * comes either from makeBundle, which writes a minimal one with shell scripts as programs, or from
 * copyBuiltBundle, which copies the real one. setBundleName and installRecordingRelaunchTool then
 * adapt it in place. Property lists are read and encoded through the application's own reader and
 * writer.
 */
#include "BundleBuilder.h"

#include "ChildProcess.h"
#include "bundle/ApplicationBundle.h"
#include "platform/PropertyListReader.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode::bundle_tests {
namespace {

// Relative to the bundle; makeBundle and installRecordingRelaunchTool must put the tool at the
// same place.
const char* kRelaunchTool = "Contents/Frameworks/Updater.framework/Resources/relaunch";

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
  writeText(file, std::string(asText(bytes)));
}

// A list that cannot be read becomes an empty PropertyList, with nothing to tell the two apart.
PropertyList readInfoPlist(const std::filesystem::path& bundle) {
  auto list = PropertyListReader::readFile(bundle / "Contents" / "Info.plist");
  return list ? *list : PropertyList();
}

}  // namespace

std::filesystem::path builtBundle() {
  return FOTOLODE_BUILT_BUNDLE;
}

void writeInfoPlist(const std::filesystem::path& bundle, const std::string& name, const std::string& executable,
                    PropertyListFormat format) {
  std::filesystem::create_directories(bundle / "Contents");
  PropertyList::Dictionary keys{{"CFBundleName", name},
                                {"CFBundleExecutable", executable},
                                {"CFBundleIdentifier", "org.fotolode.Fotolode"},
                                {"CFBundleShortVersionString", "0.1.0"}};
  writeBytes(bundle / "Contents" / "Info.plist", PropertyListWriter::encode(PropertyList(keys), format));
}

PropertyListFormat formatOf(const std::filesystem::path& infoPlist) {
  // Binary lists begin with these letters; whatever else the file holds, even nothing, counts as
  // XML.
  return readText(infoPlist).starts_with("bplist") ? PropertyListFormat::Binary : PropertyListFormat::Xml;
}

std::string bundleName(const std::filesystem::path& bundle) {
  // The list must outlive the text it is asked for.
  const PropertyList list = readInfoPlist(bundle);
  const std::string* name = list.stringForKey("CFBundleName");
  return name ? *name : std::string();
}

void setBundleName(const std::filesystem::path& bundle, const std::string& name) {
  std::filesystem::path infoPlist = bundle / "Contents" / "Info.plist";
  // Has to be found out before the file is overwritten, as the decoded list does not tell which
  // format it came from.
  PropertyListFormat format = formatOf(infoPlist);
  PropertyList list = readInfoPlist(bundle);
  (*list.asDictionary())["CFBundleName"] = PropertyList(name);
  writeBytes(infoPlist, PropertyListWriter::encode(list, format));
}

void writeExecutable(const std::filesystem::path& file, const std::string& script) {
  std::filesystem::create_directories(file.parent_path());
  writeText(file, script);
  // Mode 0755: the owner may change the script, and others may read and run it, which a shell
  // script needs.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
}

void makeBundle(const std::filesystem::path& bundle, const std::string& name, PropertyListFormat format) {
  writeInfoPlist(bundle, name, "Fotolode", format);
  writeExecutable(bundle / "Contents" / "MacOS" / "Fotolode", "#!/bin/sh\nexit 0\n");
  writeExecutable(bundle / kRelaunchTool, "#!/bin/sh\nexit 0\n");
  std::filesystem::create_directories(bundle / "Contents" / "Resources");
  // The text carries the folder's name, so a test can tell which bundle an icon came from: for
  // Fotolode.app it is "icon of Fotolode.app".
  writeText(bundle / "Contents" / "Resources" / "Source-List-Icon.png", "icon of " + bundle.filename().string());
}

// The folder that is to hold `to` must exist already, since only `to` and what lies below it are
// created.
void copyBuiltBundle(const std::filesystem::path& to) {
  std::filesystem::copy(builtBundle(), to, std::filesystem::copy_options::recursive);
}

// The script puts `record` between single quotes, so spaces in the path are fine but a single
// quote would end the string early.
void installRecordingRelaunchTool(const std::filesystem::path& bundle, const std::filesystem::path& record) {
  std::filesystem::path tool = bundle / kRelaunchTool;
  // Makes the script a new file instead of writing over the contents of the built tool.
  std::filesystem::remove(tool);
  // Written under another name first, so the record is whole once it has its name.
  writeExecutable(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part' && mv '" + record.string() +
                            ".part' '" + record.string() + "'\n");
}

}  // namespace fotolode::bundle_tests
