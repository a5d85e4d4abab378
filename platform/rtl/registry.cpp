#include "platform/rtl/registry.h"

#include "platform/rtl/filelocations.h"

#include <QDir>

QString RegistryFolder() {
  return XdgBaseFolder("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/TarnwickLumerel");
}

QString RegistryFileName() { return RegistryFolder() + QStringLiteral("/registry.ini"); }

TRegistryIniFile::TRegistryIniFile(const QString& keyName)
    : TIniFile(RegistryFileName()), keyName_(keyName) {}

void TRegistryIniFile::Changed() {
  // The folder may not exist yet on a fresh account; a failure to make it shows up as the
  // write's own failure.
  QDir().mkpath(RegistryFolder());
  TIniFile::Changed();
}
