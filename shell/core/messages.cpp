/*
 * Supplies the program's interface texts in the current language, with built-in Russian texts
 * standing in for whatever a language file leaves out. One constant list of key and text pairs
 * fixes which messages a table holds; loading walks that list, asks the language file for each
 * key, and falls back to Russian. Lookups, error descriptions and file failure descriptions then
 * read from the loaded table. History captions are stored as plain text, so after a language
 * change they are turned back into keys with the old table and looked up in the new one. The
 * constant lists are function-local statics, built at the first call and shared by reference from
 * then on. Web addresses are chosen separately, by language index.
 */
#include "shell/core/messages.h"

#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/ieio.h"
#include "projects/calendarcontrols.h"

// The returned list is both the set of Russian defaults and the set of keys that Load asks a
// language file for. A message missing here is therefore not picked up by Load even if the
// language file has it; such a key has to be read with ReadMessageKey.
const std::vector<MessageEntry>& BuiltInMessages() {
  // Load decodes keys as Latin-1 and texts as UTF-8, so keys stay plain ASCII and this source must
  // keep its literals in UTF-8. A key such as "mt_Best[0]" is one whole name: the brackets and
  // number are part of it and nothing here treats them as an index. No text may be empty, because
  // it is the last fallback Load has.
  static const std::vector<MessageEntry> table = {
      {"sm_Undo", "Отменить"},
      {"sm_Redo", "Повторить"},
      {"sm_SaveChanges", "Сохранить изменения?"},
      {"sm_SrcImage", "Исходное изображение"},
      {"nd_NewProject", "Новый проект"},
      // The collage window.
      {"mt_DragPhoto", "Фотографии можно перетаскивать мышью"},
      {"mt_NoSelected", "Фото не выбраны"},
      {"mt_Adding", "Добавление..."},
      {"mt_Selected", "Выбрано"},
      {"mt_Photos", "фото"},
      {"mt_TooSmall", "Слишком мало фотографий. Добавьте ещё несколько файлов."},
      {"mt_Optimal", "Вы добавили оптимальное число фотографий. Можно создавать коллаж."},
      {"mt_NeedAdd", "Для законченной композиции следует ДОБАВИТЬ"},
      {"mt_NeedRemove", "Для законченной композиции следует УДАЛИТЬ"},
      {"mt_AltDel", "ФОТО (или удалить"},
      {"mt_AltAdd", "ФОТО (или добавить"},
      {"mt_FavAdded", "Выбранная папка успешно добавлена в Избранное."},
      {"mt_CollageSkipped", "Эти фотографии не удалось прочитать, в коллаж они не вошли:"},
      // The background catalogue's tabs.
      {"Album.BCC.Tabs[0]", "Природа"},
      {"Album.BCC.Tabs[1]", "Фэнтези"},
      {"Album.BCC.Tabs[2]", "Праздники"},
      {"Album.BCC.Tabs[3]", "Абстракция"},
      {"Album.BCC.Tabs[4]", "Простые"},
      {"nd_NewScan", "Сканированное изображение (не сохранено)"},
      {"mt_NoScan", "Сканер не найден. Пожалуйста, убедитесь, что сканер установлен и включен."},
      {"wb_NoRecent", "Недавних файлов пока нет"},
      {"sm_DeleteAll", "Удалить все фотографии из пакета?"},
      {"sm_Contrast", "Яркость и контрастность"},
      // The last letter is a Latin "c", as the text has always been.
      {"sm_Balance", "Цветовой балан" "c"},
      {"sm_Hue", "Оттенки и насыщенность"},
      {"sm_Crop", "Кадрирование"},
      {"sm_Rotate", "Поворот"},
      {"sm_Size", "Изменение размера"},
      {"sm_Flip", "Отражение"},
      {"sm_Borders", "Добавление границ"},
      {"sm_Text", "Добавление надписи"},
      {"sm_AutoEnhance", "Автоматическое улучшение"},
      // The automatic-enhancement window's items and its warning.
      {"mt_Best[0]", "Исходное изображение"},
      {"mt_Best[1]", "Улучшение насыщенности"},
      {"mt_Best[2]", "Подстройка баланса белого"},
      {"mt_Best[3]", "Выравнивание гистограммы"},
      {"mt_Best[4]", "Коррекция теней"},
      {"mt_Best[5]", "Коррекция засветок"},
      {"mt_Best[6]",
       "Пожалуйста, выберите один вариантов обработки, а не исходное изображение. Если вы не хотите применять "
       "улучшение, нажмите кнопку \"Отмена\""},
      {"sm_AutoContrast", "Авто контраст"},
      {"sm_Levels", "Уровни"},
      {"sm_Curves", "Кривые"},
      {"sm_UnsharpMask", "Нерезкая маска"},
      {"sm_NoiseBust", "Подавление шума"},
      {"sm_Buttonize", "Трёхмерный контур"},
      {"sm_Reflect", "Трёхмерное отражение"},
      {"sm_Fade", "Приглушение эффекта"},
      {"sm_Effect", "Применение эффекта"},
      {"sm_Shadow", "Добавление тени"},
      {"sm_MissingFile", "Файл не найден или не читается:"},
      {"sm_Svit", "Старинный свиток"},
      {"sm_Calend", "Создание календаря"},
      {"sm_Blur", "Размытие"},
      {"sm_Sharp", "Резкость"},
      {"sm_Mono", "Монохромный"},
      {"sm_Invert", "Негатив"},
      {"sm_Colorize", "Колоризация"},
      {"sm_Frame", "Добавление рамки"},
      {"sm_Mask", "Наложение маски"},
      {"sm_Card", "Создание открытки"},
      // Greeting cards and the import of card templates.
      {"sm_NoCardTemplate", "Шаблоны открыток не найдены. Импортируйте шаблоны: Оформление > Импорт шаблонов."},
      {"sm_TemplatesImported", "Шаблоны успешно загружены. Они будут доступны после перезапуска программы в разделе Оформление > Шаблоны открыток."},
      {"sm_TemplatesPartlyImported", "Часть шаблонов загружена, остальные файлы пропущены. Загруженные шаблоны будут доступны после перезапуска программы в разделе Оформление > Шаблоны открыток."},
      {"sm_TemplatesNotImported", "Ни один шаблон не загружен."},
      {"sm_TemplatesSkipped", "Эти файлы не удалось прочитать или записать, они пропущены:"},
      // After a skipped file's reason, when a template of its name was there before.
      {"sm_OldTemplateKept", "Прежний шаблон с этим именем оставлен без изменений."},
      {"sm_TemplatesReplaced", "Эти шаблоны заменили прежние шаблоны с теми же именами:"},
      {"sm_BadGroupName", "Недопустимое название группы: оно должно быть длиннее двух символов и не может содержать точку, символы / и \\, табуляцию или перевод строки. Иначе группа не появится среди шаблонов открыток."},
      {"sm_ReplaceTemplates", "В этой группе уже есть шаблоны с такими именами. Заменить их?"},
      {"sm_GroupFolderFailed", "Не удалось создать папку группы:"},
      {"sm_3D", "Трёхмерная композиция"},
      {"sm_ShadHi", "Коррекция освещения"},
      {"sm_Level", "Уровень"},
      {"sm_RedEyeTool", "Эффект красных глаз"},
      {"np_Sat", "Насыщенность"},
      // The first letter is a Latin "C", as the text has always been.
      {"np_Lum", "C" "ветлота"},
      {"np_Dark", "Затемнение"},
      {"np_Blur", "Размытие"},
      {"np_Sharp", "Резкость"},
      {"np_Contrast", "Контраст"},
      {"mt_Brush", "Кисть рисования"},
      {"mt_Sharpen", "Кисть резкости"},
      {"mt_Bluren", "Кисть размытия"},
      {"mt_Darken", "Кисть затемнения"},
      {"mt_Light", "Кисть осветления"},
      {"mt_Contrast", "Кисть контраста"},
      {"mt_History", "Кисть отмены"},
      {"mt_Effect", "Эффект"},
      {"mt_Sat", "Кисть насыщенности"},
      {"mt_Hue", "Тональная кисть"},
      {"mt_Colorize", "Кисть перекрашивания"},
      {"sh_Arrow", "Используйте колесо прокрутки для изменения масштаба"},
      {"sh_Hand", "Для навигации по изображению двигайте мышь при нажатой левой кнопке"},
      {"sh_Zoom", "Увеличение - левая кнопка мыши, уменьшение - правая"},
      {"sh_Brush", "Для рисования двигайте мышь при нажатой левой кнопке"},
      {"sh_Start", "Пожалуйста, выберите нужное действие"},
      // The effects catalogue: its modes, the book illustration presets, its messages.
      {"mt_Color[0]", "Цветовой тон"},
      {"mt_Color[1]", "Колоризация"},
      {"mt_Color[2]", "Градиенты"},
      {"mt_Color[3]", "Насыщенность"},
      {"mt_Color[4]", "Соляризация"},
      {"mt_Lumos[0]", "Ночные свечения"},
      {"mt_Lumos[1]", "Обычное освещение"},
      {"mt_Lumos[2]", "Особое освещение"},
      {"mt_Lumos[3]", "Освещение разных цветов"},
      {"mt_Lumos[4]", "Прожекторы и вспышки"},
      {"mt_Geom[0]", "Рыбий глаз"},
      {"mt_Geom[1]", "Закручивание"},
      {"mt_Geom[2]", "Эффект волны"},
      {"mt_Base[0]", "Яркость и контраст"},
      {"mt_Base[1]", "Баланс белого"},
      {"mt_Base[2]", "Отражение и поворот"},
      {"mt_Base[3]", "Эффект размытия"},
      {"mt_Base[4]", "Эффект шума"},
      {"mt_Complex[0]", "Мозаика"},
      {"mt_Complex[1]", "Стиль кубизм"},
      {"mt_Complex[2]", "Комбинации"},
      {"mt_Complex[3]", "Мульти-фото"},
      {"mt_Style[0]", "Старинная фотография"},
      {"mt_Style[1]", "Эффект гравюры"},
      {"mt_Style[2]", "Неровная поверхность"},
      {"mt_Style[3]", "Рисунок карандашом"},
      {"mt_Style[4]", "Выжигание по дереву"},
      {"mt_Style[5]", "Книжная иллюстрация"},
      {"mt_Style[6]", "Светящиеся контуры"},
      {"mt_Nature[0]", "Луна и звёзды"},
      {"mt_Nature[1]", "Дождь, снег и облака"},
      {"mt_Nature[2]", "Огонь и молнии"},
      {"mt_Nature[3]", "Ночной эффект"},
      {"mt_Comix[0]", "Стандартная"},
      {"mt_Comix[1]", "Ультра-яркая"},
      {"mt_Comix[2]", "Светлые тона"},
      {"mt_Comix[3]", "Чёрно-белая"},
      {"mt_Comix[4]", "С обводкой"},
      {"mt_StepsFull", "Можно сохранить для комбинации не более 50 эффектов."},
      {"mt_ChooseTexture", "Пожалуйста, выберите текстуру."},
      {"mt_FileMissing", "Не найден файл, нужный эффекту:"},
      // Shown when a settings file cannot be written at shutdown, before the file names.
      {"sm_Overwrite", "Исходная фотография будет изменена. Вы действительно хотите перезаписать файл?"},
      {"sm_DeleteLayer", "Удалить выделенный слой?"},
      {"sm_OpenFailed", "Не удалось открыть файл:"},
      {"sm_SaveFailed", "Не удалось сохранить файл:"},
      {"sm_HistoryFailed", "Не удалось запомнить шаг в истории действий."},
      {"sm_WriteFailed", "Не удалось сохранить настройки в файлы:"},
      {"sm_HelpMissing", "Файл справки не найден:"},
      {"sm_PageFailed", "Не удалось открыть адрес:"},
      {"sm_NoMemory", "Недостаточно памяти для изображения такого размера. Изображение не изменено."},
      {"sm_NoMemoryPicture", "Недостаточно памяти для этой картинки."},
      {"sm_WriteProtected", "Файл защищён от записи и не был заменён."},
      {"sm_NotAFile", "Это не обычный файл (папка, устройство, канал или сокет); он оставлен как есть."},
      {"sm_TextFileTooLarge", "Файл слишком велик: файлы настроек, языков и списков читаются размером до 16 МБ."},
      {"sm_ReadDenied", "Нет прав на чтение этого файла."},
      {"sm_ExifTooLarge", "Данные EXIF не помещаются в файл JPEG: описание может быть не длиннее примерно 65 000 знаков. Файл не изменён."},
      {"sm_FileUnreadable", "Не удалось прочитать файл; программа продолжает работу со значениями по умолчанию:"},
      // A settings or list file that could not be read is not written over at closing.
      {"sm_UnreadNotWritten", "Файл не удалось прочитать, поэтому он не перезаписан: его содержимое сохранено."},
      // A batch output that would take the place of a photo of the batch not processed.
      {"sm_BatchPhotoKept", "Не записан: он заменил бы фото из пакета, которое не удалось обработать."},
      // The options list is there but cannot be read: the program cannot start.
      {"sm_ProgramFileUnreadable", "Не удалось прочитать файл программы; без него программа не может работать и будет закрыта:"},
      // A name that a list file (one name per line) cannot hold.
      {"sm_NameNotListed", "Имя содержит перевод строки, поэтому его нельзя сохранить в списке:"},
      // Titles of the open and save dialogs.
      {"sm_OpenTitle", "Открыть"},
      {"sm_SaveAsTitle", "Сохранить как"},
      // New page.
      {"sm_PageSize", "Размер страницы должен быть от 1 точки до 500 мегапикселей. Страница не создана."},
      // The start text of the text tool's box.
      {"sm_NewText", "Новый текст"},
      // The reshape window's history caption (the window reads its own texts too).
      {"warp3", "Пластические эффекты"},
      // The collage advice for a count of one photo.
      {"mt_Photo", "фото"},
      {"mt_AltDelOne", "ФОТО (или удалить"},
      {"mt_AltAddOne", "ФОТО (или добавить"},
      // A calendar page whose title cannot be drawn for want of memory.
      {"sm_CalTitleTooLarge",
       "Заголовок календаря слишком большой. Пожалуйста, уменьшите размер заголовка календаря или установите опцию "
       "\"Не выводить заголовок\". После этого создайте календарь снова."},
      // Texts of the platform's own windows: message box titles, the picture dialogs and
      // the print preview (platform/forms/platformtexts.h).
      {"dlg_Warning", "Предупреждение"},
      {"dlg_Error", "Ошибка"},
      {"dlg_Information", "Информация"},
      {"dlg_Confirm", "Подтверждение"},
      {"dlg_UnknownError", "Неизвестная ошибка"},
      {"dlg_CommonFiles", "Основные графические файлы"},
      {"dlg_AllFiles", "Все файлы"},
      {"dlg_JPEG", "Изображение JPEG"},
      {"dlg_TIFF", "Изображение TIFF"},
      {"dlg_GIF", "Изображение GIF (CompuServe)"},
      {"dlg_BMP", "Точечный рисунок Windows"},
      {"dlg_PNG", "Изображение PNG"},
      {"dlg_JP2", "Изображение JPEG 2000"},
      {"dlg_J2K", "Кодовый поток JPEG 2000"},
      {"dlg_TGA", "Изображение Targa"},
      {"dlg_PCX", "Изображение PaintBrush"},
      {"dlg_PNM", "Изображение PNM (PPM, PGM, PBM)"},
      {"dlg_SGI", "Изображение SGI"},
      {"dlg_PSD", "Изображение Photoshop"},
      {"dlg_Unreadable", "Картинка не читается"},
      {"dlg_Bytes", "байт"},
      {"dlg_KB", "КБ"},
      {"dlg_MB", "МБ"},
      {"pp_Print", "Печать"},
      {"pp_Close", "Закрыть"},
      {"pp_Printer", "Принтер"},
      {"pp_PdfFile", "Файл PDF"},
      {"pp_Paper", "Бумага"},
      {"pp_Orientation", "Ориентация"},
      {"pp_Portrait", "Книжная"},
      {"pp_Landscape", "Альбомная"},
      {"pp_Size", "Размер"},
      {"pp_Normal", "Обычный"},
      {"pp_FitToPage", "По размеру страницы"},
      {"pp_StretchToPage", "Растянуть на страницу"},
      {"pp_SpecifiedSize", "Заданный размер"},
      {"pp_Width", "Ширина"},
      {"pp_Height", "Высота"},
      {"pp_LeftMargin", "Поле слева"},
      {"pp_TopMargin", "Поле сверху"},
      {"pp_RightMargin", "Поле справа"},
      {"pp_BottomMargin", "Поле снизу"},
      {"pp_Cm", "см"},
      {"pp_Inch", "дюйм."},
      {"pp_SaveAsPdf", "Сохранить как PDF"},
      {"pp_PdfFailed", "Не удалось записать файл PDF:"},
      // A scanner that failed, and the scanner's acquisition dialog and progress window.
      {"mt_ScanFailed", "Не удалось отсканировать изображение:"},
      {"sc_Title", "Сканирование"},
      {"sc_Scan", "Сканировать"},
      {"sc_Cancel", "Отмена"},
      {"sc_Preview", "Просмотр"},
      {"sc_Scanning", "Идёт сканирование..."},
  };
  // The colour lists' names.
  static const std::vector<MessageEntry> full = [] {
    // The lambda needs no capture because table is a static local, but table must stay declared
    // above so that it is filled before this runs. It works on a copy, as table itself is const.
    std::vector<MessageEntry> all = table;
    // The default colour's entry is added on its own, ahead of the names that come from the colour
    // list.
    all.push_back({kColourDefaultKey, kColourDefaultRussian});
    // Taking the names from ColourBoxColours keeps the messages in step with the colour list: a
    // colour added there gets its message entry without an edit here.
    for (const TNamedColour& c : ColourBoxColours()) all.push_back({c.key, c.russian});
    return all;
  }();
  // This has to be full and not table, otherwise Load would never ask for the colour names. The
  // reference stays valid for the rest of the run, so callers may keep it.
  return full;
}

// Loading without a file fills in the Russian texts, so a table is usable as soon as it is
// constructed, before any language file has been read.
TMessageTable::TMessageTable() { Load(nullptr); }

// Picks the text by the exception's dynamic type, so the caller must pass the object it caught by
// reference. A copy made as std::exception would lose the derived type and end up with the plain
// what() text.
QString TMessageTable::ErrorText(const std::exception& e) const {
  // Stays null for exception types that have no message key, which sends them to the what() text
  // at the end.
  const char* key = nullptr;
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so the tests
  // can be chained. An image input/output error carries its own key, while a failed bitmap
  // allocation has none and is given the out-of-memory key here.
  if (const auto* io = dynamic_cast<const EIEIOError*>(&e)) key = io->Key();
  else if (dynamic_cast<const EBitmapAllocError*>(&e)) key = kIEKeyNoMemory;
  // A key alone is not enough: if the table yields an empty text for it, control falls through to
  // what(), so the user does not get a blank message.
  if (key) {
    const QString text = Text(QString::fromLatin1(key));
    if (!text.isEmpty()) return text;
  }
  // The exception's own wording is shown untranslated and is read as UTF-8, so code that throws
  // with non-ASCII text must encode it that way.
  return QString::fromUtf8(e.what());
}

// The wording is put together by FileFailureForUser; this table only serves as its dictionary.
QString TMessageTable::FailureText(const TFileFailure& why) const {
  // The lambda looks each key up when it is called, so the description comes out in whatever
  // language this table was last loaded with.
  return FileFailureForUser(why, [this](const char* key) { return Text(QString::fromLatin1(key)); });
}

// Rebuilds the whole table from the language file, or from the Russian texts alone when file is
// null. For example, a file that has "Undo" for sm_Undo but no sm_Redo gives "Undo" for the first
// and "Повторить" for the second. The file is only read during the call and the pointer is not
// kept.
void TMessageTable::Load(const TCustomIniFile* file) {
  // Starting from empty means nothing of the previous language survives. Anyone who still needs
  // the old texts, as TranslateCaption does, must copy the table before this call.
  texts_.clear();
  // The walk goes over the built-in list and not over the file, so extra keys in a language file
  // are ignored and a short file still gives a full table.
  for (const MessageEntry& e : BuiltInMessages()) {
    const QString key = QString::fromLatin1(e.key);
    // The empty default makes a missing key look the same as a key with an empty value. Passing
    // the Russian text as the default instead would cover only the missing key and let an empty
    // value through as a blank label.
    QString text = file ? file->ReadString(QStringLiteral("Messages"), key, QString()) : QString();
    if (text.isEmpty()) text = QString::fromUtf8(e.russian);
    texts_.insert(key, text);
  }
}

// The keys whose texts TranslateCaption can recognise as history captions. A new tool whose
// caption should follow a language change needs its key here and also an entry in BuiltInMessages,
// since Load fills the tables from that list.
const QStringList& HistoryCaptionKeys() {
  // The order matters only if two of these keys have the same text in one language: the earlier
  // key then wins in TranslateCaption.
  static const QStringList keys{
      "sm_SrcImage",  "sm_Contrast",     "sm_Balance",     "sm_Hue",       "sm_Crop",      "sm_Rotate",
      "sm_Size",      "sm_Flip",         "sm_Borders",     "sm_Text",      "sm_AutoEnhance", "sm_AutoContrast",
      "sm_Levels",    "sm_Curves",       "sm_UnsharpMask", "sm_NoiseBust", "sm_Buttonize", "sm_Reflect",
      "sm_Fade",      "sm_Effect",       "sm_Shadow",      "sm_Svit",      "sm_Calend",    "sm_Blur",
      "sm_Sharp",     "sm_Mono",         "sm_Invert",      "sm_Colorize",  "sm_Frame",     "sm_Mask",
      "sm_Card",      "sm_3D",           "sm_ShadHi",      "mt_Brush",     "mt_Sharpen",   "mt_Bluren",
      "mt_Darken",    "mt_Light",        "mt_Contrast",    "mt_History",   "mt_Sat",       "mt_Colorize",
      "warp3"};
  return keys;
}

// Finds the key whose old text equals the caption and returns that key's new text. With a Russian
// table as before and an English one as after, "Размытие" matches sm_Blur and comes back as the
// English text of sm_Blur. The before table must be in the language the caption was written in, or
// nothing will match.
QString TranslateCaption(const QString& caption, const TMessageTable& before, const TMessageTable& after) {
  // The comparison is exact, including case and spaces, so a caption with anything added to the
  // message text is not recognised.
  for (const QString& key : HistoryCaptionKeys())
    if (before(key) == caption) return after(key);
  // A caption that matches no key is kept as it is, so text that did not come from these messages
  // passes through a language change untouched.
  return caption;
}

// Reads one message straight from the language file, including keys that BuiltInMessages does not
// list. Unlike Load it has no Russian fallback: a null file, a missing key and an empty value all
// give an empty string, which the caller has to handle.
QString ReadMessageKey(const TCustomIniFile* file, const QString& key) {
  // The section name must stay the same as in Load, as both read the same part of a language file.
  return file ? file->ReadString(QStringLiteral("Messages"), key, QString()) : QString();
}

// Returns a reference to one of three constant sets that live until the program ends, so the
// result may be kept. The index must follow the numbering tested at the end: 0 for Russian, 2 for
// French.
const WebAddresses& WebAddressesFor(int languageIndex) {
  // The strings are matched by position, so all three sets must list their pages in the same
  // order; swapping two lines in one set would open the wrong page in that language only.
  static const WebAddresses russian{
      "https://lumerel.example/ru/",          "https://lumerel.example/ru/examples/",
      "https://lumerel.example/ru/tutorial/", "https://lumerel.example/ru/support/",
      "https://lumerel.example/ru/products/", "https://forum.lumerel.example/ru/",
      "https://lumerel.example/ru/feedback/"};
  static const WebAddresses english{
      "https://lumerel.example/en/",          "https://lumerel.example/en/examples/",
      "https://lumerel.example/en/tutorial/", "https://lumerel.example/en/support/",
      "https://lumerel.example/en/products/", "https://forum.lumerel.example/en/",
      "https://lumerel.example/en/feedback/"};
  // The French page names are translated, so these addresses cannot be made from the English ones
  // by changing the language part alone.
  static const WebAddresses french{
      "https://lumerel.example/fr/",          "https://lumerel.example/fr/exemples/",
      "https://lumerel.example/fr/tutoriel/", "https://lumerel.example/fr/assistance/",
      "https://lumerel.example/fr/produits/", "https://forum.lumerel.example/fr/",
      "https://lumerel.example/fr/suggestions/"};
  if (languageIndex == 0) return russian;
  if (languageIndex == 2) return french;
  // English serves index 1 and also every other value, negative ones included. A language added as
  // index 3 would get the English pages until it has a set and a test of its own.
  return english;
}
