// The per-user registry store. The program keeps one key of settings outside its folder
// (the interface language); on this system the key is the INI file
// $XDG_CONFIG_HOME/TarnwickLumerel/registry.ini ($HOME/.config when XDG_CONFIG_HOME is
// unset, empty or not absolute), and the key's sub-keys are its sections.
#pragma once

#include "platform/rtl/inifiles.h"

#include <QString>

// The folder of the store: <config home>/TarnwickLumerel.
QString RegistryFolder();
// The store's file: RegistryFolder() + "/registry.ini".
QString RegistryFileName();

// Used as the program has always used its registry INI key:
//   TRegistryIniFile reg("Software\\TarnwickLumerel");
//   reg.ReadString("TarnwickLumerel", "Language", "eng");
// Every write goes to the file at once (creating its folder); a failed write raises
// EFCreateError.
class TRegistryIniFile : public TIniFile {
public:
  explicit TRegistryIniFile(const QString& keyName = QStringLiteral("Software\\TarnwickLumerel"));
  const QString& KeyName() const { return keyName_; }

protected:
  void Changed() override;

private:
  QString keyName_;
};
