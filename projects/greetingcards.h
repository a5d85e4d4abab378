// Greeting cards: the template groups of the "Cards" folder, the card page's size, the
// choice of template, the mask that becomes the card's alpha, and the import of pictures
// with transparency as new templates. No windows here: the card and import windows call
// these.
#pragma once

#include "platform/gr32/bitmap32.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// The card page's size: the template's own, the photo's, or the template's width with the
// photo's proportions.
enum class TCardSize { Template, PhotoSize, PhotoProportions };

// The one rule for group names, shared by the picker and the import: an entry of the Cards
// folder names a group when it is longer than two characters, has no extension (so "." and
// ".." never do) and holds no separator, tab, line break or other control character.
bool IsCardGroupName(const QString& entryName);
// The group folders' names, in the order of the program's folder listings.
QStringList CardGroups(const QString& cardsFolder);
// Full paths of a group's templates: its "*.jpg" files (the masks end in ".jpeg").
QStringList CardTemplates(const QString& groupFolder);
// The same over several Cards folders (an installed copy's own and the user's imported
// groups): each group name once; a group's templates from every folder that holds the
// group, where a template of one name is taken from the first such folder.
QStringList CardGroups(const QStringList& cardsFolders);
QStringList CardTemplates(const QStringList& cardsFolders, const QString& group);
// The mask file of a template.
QString CardMaskPath(const QString& templatePath);

// The page size for a template and a photo. Proportions keep the template's width and
// take the height round(width / (photo width / photo height)), at least 1; an empty photo
// keeps the template's size.
QSize CardPageSize(TCardSize option, QSize templateSize, QSize photoSize);
// The template to use: the chosen one when it is an existing file, else the first.
QString ChooseCardTemplate(const QString& chosen, const QString& first);
// The mask, stretched to the card's size, becomes the card's alpha by its intensity
// (white opaque, black transparent). The card's colours stay.
void ApplyCardMask(TBitmap32& card, const TBitmap32& mask);

// Makes the card: the template at its page size (bicubic resize) with its mask as alpha.
// False when the template or its mask cannot be read; `failedFile` then names it and the
// card is left empty.
bool MakeCard(const QString& templatePath, TCardSize option, QSize photoSize, TBitmap32& card, QString& failedFile);

// ---- Import of templates ----

// The folder name a typed group name becomes (the text without its outer blanks); empty when
// the picker would never show it as a group, so nothing may be imported under it.
QString ImportGroupName(const QString& typed);
// The template's name without extension: the file's own, or "Template" and the index.
QString ImportedTemplateName(bool keepNames, const QString& fileName, int index);

struct TTemplateImport {
  QString sourceFolder;
  QStringList files;    // names in sourceFolder, in list order
  QString groupFolder;  // created when missing
  bool keepNames = true;
  int quality = 80;     // JPEG quality of the pictures; masks are written at 70
};

// The files (picture and mask) of the import that exist already.
QStringList ExistingTemplateFiles(const TTemplateImport& job);

struct TImportOutcome {
  bool folderMade = true;  // false: the group folder could not be created, nothing written
  int imported = 0;
  QStringList replaced;  // names of imported templates that took the place of ones of the same names
  // Files that could not be read or whose template could not be written whole.
  QStringList skipped;
  QStringList reasons;  // why, one for each skipped file (the error's text for the user)
  // For each skipped file: whether a template of its name was there and is still as it was.
  QList<bool> oldKept;
};

// The message that tells the user the outcome, in the texts `text` gives for message keys: a
// heading that says whether every file, some or none became a template; the templates that
// replaced older ones; and each skipped file with its reason and, where a template of its
// name was there, that it was kept as it was.
QString ImportOutcomeMessage(const TImportOutcome& outcome, const std::function<QString(const char* key)>& text);

// Writes each file as a template: the picture (a PNG flattened onto white) as NAME.jpg and
// its alpha as a grey NAME.jpg.jpeg (opaque = white; no alpha gives all white). A template is
// replaced as a pair or not at all: both files are written whole to temporary files before
// either is renamed over the old one, so a failure (a full disk) leaves the old picture with
// its old mask. `progress` is called after each file with its index.
TImportOutcome ImportTemplates(const TTemplateImport& job, const std::function<void(int)>& progress = {});
