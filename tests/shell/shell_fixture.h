// A private program folder and registry store per test, the main and settings windows, and
// prompts that record what the program asked instead of showing it.
#pragma once

#include "shell/mainform.h"
#include "shell/setta.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <memory>

void EnsureApplication();

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Lines joined with CRLF, each ending with one.
QByteArray CrLf(const QStringList& lines);

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh program folder and registry, for the next case of a table.
  void Restart();
  QString Path(const QString& name) const { return folder_.path() + "/" + name; }
  // Copies a shipped data file into the program folder.
  void CopyShipped(const QString& name);
  // Creates the windows as start-up does (FormCreate runs inside).
  void CreateWindows();
  void SetRegistryLanguage(const QString* code);  // nullptr: no value at all
  QString RegistryLanguage(bool* exists = nullptr) const;

  QTemporaryDir folder_;
  QTemporaryDir config_;
  QByteArray oldConfig_;
  QStringList messages_;
  std::deque<SaveAnswer> answers_;
  int asked_ = 0;
  QList<QUrl> opened_;
  ShellPrompts saved_;
};
