<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Messages</name>
    <message>
        <source>Не хватает памяти</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Внутренняя ошибка программы: %1</source>
        <translation>Internal error of the program: %1</translation>
    </message>
    <message>
        <source>Внутренняя ошибка программы</source>
        <translation>Internal error of the program</translation>
    </message>
    <message>
        <source>Не удалось открыть файл «%1». %2</source>
        <translation>Cannot open the file &apos;%1&apos;. %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1». %2</source>
        <translation>Cannot read the file &apos;%1&apos;. %2</translation>
    </message>
    <message>
        <source>Не удалось создать файл «%1». %2</source>
        <translation>Cannot create the file &apos;%1&apos;. %2</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1». %2</source>
        <translation>Cannot write the file &apos;%1&apos;. %2</translation>
    </message>
    <message>
        <source>Обложка пропущена: это не изображение JPEG или PNG</source>
        <translation>Cover skipped: it is not a JPEG or PNG image</translation>
    </message>
    <message>
        <source>Обложка пропущена: она больше 10 МБ</source>
        <translation>Cover skipped: it is larger than 10 MB</translation>
    </message>
    <message>
        <source>строка %1, столбец %2: %3</source>
        <translation>line %1, column %2: %3</translation>
    </message>
    <message>
        <source>Книга EPUB «%1» повреждена: %2</source>
        <translation>The EPUB book &apos;%1&apos; is damaged: %2</translation>
    </message>
    <message>
        <source>в ней нет файла «%1», %2</source>
        <translation>it has no file &apos;%1&apos;, %2</translation>
    </message>
    <message>
        <source>файл «%1» (%2)</source>
        <translation>the file &apos;%1&apos; (%2)</translation>
    </message>
    <message>
        <source>Файл «%1» не является книгой EPUB: в нём нет «%2»</source>
        <translation>The file &apos;%1&apos; is not an EPUB book: it has no &apos;%2&apos;</translation>
    </message>
    <message>
        <source>«%1» не называет описание книги</source>
        <translation>&apos;%1&apos; names no description of the book</translation>
    </message>
    <message>
        <source>названного в «META-INF/container.xml»</source>
        <translation>named in &apos;META-INF/container.xml&apos;</translation>
    </message>
    <message>
        <source>порядок чтения называет «%1», которого нет в описании книги</source>
        <translation>the reading order names &apos;%1&apos;, which the book&apos;s description does not hold</translation>
    </message>
    <message>
        <source>в порядке чтения нет ни одного документа</source>
        <translation>the reading order holds no document</translation>
    </message>
    <message>
        <source>Обложка пропущена: её файла нет в книге</source>
        <translation>Cover skipped: its file is not in the book</translation>
    </message>
    <message>
        <source>Книга EPUB «%1» защищена от копирования (DRM) и не может быть прочитана</source>
        <translation>The EPUB book &apos;%1&apos; is protected against copying (DRM) and cannot be read</translation>
    </message>
    <message>
        <source>указанного в порядке чтения</source>
        <translation>named in the reading order</translation>
    </message>
    <message>
        <source>Файл «%1» пуст</source>
        <translation>The file &apos;%1&apos; is empty</translation>
    </message>
    <message>
        <source>Файл «%1» не является книгой FB2</source>
        <translation>The file &apos;%1&apos; is not an FB2 book</translation>
    </message>
    <message>
        <source>Обложка пропущена: она пуста</source>
        <translation>Cover skipped: it is empty</translation>
    </message>
    <message>
        <source>Книга FB2 «%1» повреждена (%2)</source>
        <translation>The FB2 book &apos;%1&apos; is damaged (%2)</translation>
    </message>
    <message>
        <source>В архиве «%1» нет книги FB2</source>
        <translation>The archive &apos;%1&apos; holds no FB2 book</translation>
    </message>
    <message>
        <source>Подождите, идет форматирование текста...</source>
        <translation>Please wait, formatting the text...</translation>
    </message>
    <message>
        <source>Отсутствует файл проекта:<byte value="xd"/><byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Загрузка файла проекта отменена</source>
        <translation>The project file is missing:<byte value="xd"/><byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Loading the project file was cancelled</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку. %1</source>
        <translation>Cannot create a temporary folder. %1</translation>
    </message>
    <message>
        <source>Отсутствует файл:<byte value="xd"/><byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Загрузка файла отменена</source>
        <translation>The file is missing:<byte value="xd"/><byte value="xd"/>%1<byte value="xd"/><byte value="xd"/>Loading the file was cancelled</translation>
    </message>
    <message>
        <source>Текстовый процессор уже закрыт</source>
        <translation>The word processor is closed already</translation>
    </message>
    <message>
        <source>Не удалось создать папку «%1»</source>
        <translation>Cannot create the folder &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Не удалось передать файл «%1» текстовому процессору. %2</source>
        <translation>Cannot pass the file &apos;%1&apos; to the word processor. %2</translation>
    </message>
    <message>
        <source>Не удалось запустить текстовый процессор %1: %2</source>
        <translation>Cannot start the word processor %1: %2</translation>
    </message>
    <message>
        <source>Текстовый процессор не преобразовал файл «%1» за %2 с</source>
        <translation>The word processor did not convert the file &apos;%1&apos; within %2 s</translation>
    </message>
    <message>
        <source>Текстовый процессор не смог преобразовать файл «%1» (код завершения %2): %3</source>
        <translation>The word processor could not convert the file &apos;%1&apos; (exit code %2): %3</translation>
    </message>
    <message>
        <source>Текстовый процессор не смог преобразовать файл «%1»: %2</source>
        <translation>The word processor could not convert the file &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>текст не получен</source>
        <translation>no text was received</translation>
    </message>
    <message>
        <source>В текстовом процессоре не открыт документ</source>
        <translation>No document is open in the word processor</translation>
    </message>
    <message>
        <source>Текстовый процессор не сохраняет в формате %1</source>
        <translation>The word processor does not save in the format %1</translation>
    </message>
    <message>
        <source>Файл «%1» не является архивом ZIP</source>
        <translation>The file &apos;%1&apos; is not a ZIP archive</translation>
    </message>
    <message>
        <source>Не удалось открыть архив «%1»: %2</source>
        <translation>Cannot open the archive &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>В архиве «%1» нет файла «%2»</source>
        <translation>The archive &apos;%1&apos; has no file &apos;%2&apos;</translation>
    </message>
    <message>
        <source>Архив «%1» повреждён: файл «%2»: %3</source>
        <translation>The archive &apos;%1&apos; is damaged: the file &apos;%2&apos;: %3</translation>
    </message>
    <message>
        <source>Файл «%2» в архиве «%1» зашифрован</source>
        <translation>The file &apos;%2&apos; in the archive &apos;%1&apos; is encrypted</translation>
    </message>
    <message>
        <source>Файл «%2» в архиве «%1» после распаковки больше %3 МБ: загрузка отменена</source>
        <translation>The file &apos;%2&apos; in the archive &apos;%1&apos; is larger than %3 MB unpacked: loading was cancelled</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл словаря «%1». %2</source>
        <translation>Cannot read the dictionary file &apos;%1&apos;. %2</translation>
    </message>
    <message>
        <source>Это не обычный файл.</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>Словарь больше 256 МБ.</source>
        <translation>The dictionary is larger than 256 MB.</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ!<byte value="xd"/>Файл словаря:%1<byte value="xd"/><byte value="xd"/>НЕ НАЙДЕН!<byte value="xd"/><byte value="xd"/>Создан пустой файл словаря.</source>
        <translation>WARNING!<byte value="xd"/>The dictionary file:%1<byte value="xd"/><byte value="xd"/>WAS NOT FOUND!<byte value="xd"/><byte value="xd"/>An empty dictionary file was created.</translation>
    </message>
    <message>
        <source>Голос не выбран</source>
        <translation>No voice is chosen</translation>
    </message>
    <message>
        <source>Не удалось запустить синтезатор речи espeak-ng: не найдены его данные</source>
        <translation>Cannot start the speech synthesizer espeak-ng: its data was not found</translation>
    </message>
    <message>
        <source>Синтезатор речи не смог загрузить голос «%1»</source>
        <translation>The speech synthesizer could not load the voice &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Синтезатор речи остановлен: %1</source>
        <translation>The speech synthesizer stopped: %1</translation>
    </message>
    <message>
        <source>Синтезатор речи espeak-ng не смог произнести текст</source>
        <translation>The speech synthesizer espeak-ng could not speak the text</translation>
    </message>
    <message>
        <source>Синтезатор речи RHVoice работает с частотой %1 Гц вместо %2 Гц</source>
        <translation>The speech synthesizer RHVoice works at %1 Hz instead of %2 Hz</translation>
    </message>
    <message>
        <source>Синтезатор речи RHVoice не смог загрузить голос «%1»</source>
        <translation>The speech synthesizer RHVoice could not load the voice &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Синтезатор речи RHVoice не смог принять текст</source>
        <translation>The speech synthesizer RHVoice could not take the text</translation>
    </message>
    <message>
        <source>Процесс синтеза речи не смог начать текст: %1</source>
        <translation>The speech synthesis process could not begin the text: %1</translation>
    </message>
    <message>
        <source>Синтез текста прервался (сигнал %1)</source>
        <translation>The synthesis of the text broke off (signal %1)</translation>
    </message>
    <message>
        <source>Синтез текста прервался (код %1)</source>
        <translation>The synthesis of the text broke off (code %1)</translation>
    </message>
    <message>
        <source>Не установлен ни один голос синтезатора речи</source>
        <translation>No speech synthesizer voice is installed</translation>
    </message>
    <message>
        <source>Процесс синтеза речи получил запрос не по правилам: %1 байт, больше предела в %2 МБ</source>
        <translation>The speech synthesis process received a malformed request: %1 bytes, more than the limit of %2 MB</translation>
    </message>
    <message>
        <source>Ошибка кодировщика AAC (%1)</source>
        <translation>AAC encoder error (%1)</translation>
    </message>
    <message>
        <source>кодировщик AAC</source>
        <translation>the AAC encoder</translation>
    </message>
    <message>
        <source>пакет AAC не по порядку</source>
        <translation>an AAC packet out of order</translation>
    </message>
    <message>
        <source>запись звука</source>
        <translation>writing the sound</translation>
    </message>
    <message>
        <source>Не удалось записать главы в файл «%1»: %2</source>
        <translation>Cannot write the chapters into the file &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>файл не читается как MP3</source>
        <translation>the file does not read as MP3</translation>
    </message>
    <message>
        <source>файл MP3 не удалось сохранить</source>
        <translation>the MP3 file could not be saved</translation>
    </message>
    <message>
        <source>в оглавлении %1 глав, в файле %2 из %3</source>
        <translation>the table of contents has %1 chapters, the file %2 of %3</translation>
    </message>
    <message>
        <source>глава %1 записана не так</source>
        <translation>chapter %1 is written wrongly</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>the disk quota is exceeded</translation>
    </message>
    <message>
        <source>нет прав на запись в папку</source>
        <translation>no permission to write into the folder</translation>
    </message>
    <message>
        <source>папка доступна только для чтения</source>
        <translation>the folder is read-only</translation>
    </message>
    <message>
        <source>папка не существует</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>под этим именем уже есть папка</source>
        <translation>a folder of that name exists already</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1»: %2</source>
        <translation>Cannot write the file &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>не указано имя файла</source>
        <translation>no file name is given</translation>
    </message>
    <message>
        <source>папка «%1» не существует</source>
        <translation>the folder &apos;%1&apos; does not exist</translation>
    </message>
    <message>
        <source>нет прав на запись в файл</source>
        <translation>no permission to write the file</translation>
    </message>
    <message>
        <source>не удалось создать временный файл</source>
        <translation>cannot create a temporary file</translation>
    </message>
    <message>
        <source>качество записи %1 недоступно для формата %2</source>
        <translation>the quality %1 is not available for the format %2</translation>
    </message>
    <message>
        <source>неверная частота звука (%1 Гц)</source>
        <translation>an invalid sample rate (%1 Hz)</translation>
    </message>
    <message>
        <source>файл уже закрыт</source>
        <translation>the file is closed already</translation>
    </message>
    <message>
        <source>запись не завершена</source>
        <translation>the recording is not finished</translation>
    </message>
    <message>
        <source>Не удалось записать теги в файл «%1»: %2</source>
        <translation>Cannot write the tags into the file &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>файл не читается как %1</source>
        <translation>the file does not read as %1</translation>
    </message>
    <message>
        <source>файл %1 не удалось сохранить</source>
        <translation>the %1 file could not be saved</translation>
    </message>
    <message>
        <source>файл не читается как M4B</source>
        <translation>the file does not read as M4B</translation>
    </message>
    <message>
        <source>файл M4B не удалось сохранить</source>
        <translation>the M4B file could not be saved</translation>
    </message>
    <message>
        <source>нет кодировщика AAC</source>
        <translation>there is no AAC encoder</translation>
    </message>
    <message>
        <source>ошибка кодировщика AAC (%1)</source>
        <translation>AAC encoder error (%1)</translation>
    </message>
    <message>
        <source>не удалось запустить кодировщик MP3</source>
        <translation>cannot start the MP3 encoder</translation>
    </message>
    <message>
        <source>кодировщик MP3 отверг настройки (код %1)</source>
        <translation>the MP3 encoder refused the settings (code %1)</translation>
    </message>
    <message>
        <source>ошибка кодировщика MP3 (код %1)</source>
        <translation>MP3 encoder error (code %1)</translation>
    </message>
    <message>
        <source>ошибка кодировщика (%1)</source>
        <translation>encoder error (%1)</translation>
    </message>
    <message>
        <source>файл WAV не может быть больше 4 ГБ</source>
        <translation>a WAV file cannot be larger than 4 GB</translation>
    </message>
    <message>
        <source>неожиданный заголовок WAV</source>
        <translation>an unexpected WAV header</translation>
    </message>
    <message>
        <source>не удалось прочитать записанное</source>
        <translation>cannot read what was written</translation>
    </message>
    <message>
        <source>нет кодировщика WMA</source>
        <translation>there is no WMA encoder</translation>
    </message>
    <message>
        <source>ошибка кодировщика WMA (%1)</source>
        <translation>WMA encoder error (%1)</translation>
    </message>
    <message>
        <source>Не удалось загрузить библиотеки FFmpeg, нужные для форматов WMA и M4B (%1)</source>
        <translation>Cannot load the FFmpeg libraries that the WMA and M4B formats need (%1)</translation>
    </message>
    <message>
        <source>в таблице глав %1 их %2 из %3</source>
        <translation>the chapter table %1 holds %2 of %3</translation>
    </message>
    <message>
        <source>глава %1 в таблице %2 не та, что записана</source>
        <translation>chapter %1 in the table %2 is not the one written</translation>
    </message>
    <message>
        <source>Не удалось объединить фрагменты в файл «%1»: %2</source>
        <translation>Cannot join the fragments into the file &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>фрагмент «%1» не читается как M4B</source>
        <translation>the fragment &apos;%1&apos; does not read as M4B</translation>
    </message>
    <message>
        <source>нет фрагментов</source>
        <translation>there are no fragments</translation>
    </message>
    <message>
        <source>фрагмент «%1» записан в другом качестве</source>
        <translation>the fragment &apos;%1&apos; is recorded in another quality</translation>
    </message>
    <message>
        <source>фрагменты изменились во время объединения</source>
        <translation>the fragments changed during the join</translation>
    </message>
    <message>
        <source>объединение прервано</source>
        <translation>the join was interrupted</translation>
    </message>
    <message>
        <source>его длительность %1 с, а у фрагментов вместе %2 с</source>
        <translation>it lasts %1 s, and the fragments together %2 s</translation>
    </message>
    <message>
        <source>нет формата MP4</source>
        <translation>there is no MP4 format</translation>
    </message>
    <message>
        <source>заголовок MP4</source>
        <translation>the MP4 header</translation>
    </message>
    <message>
        <source>индекс MP4</source>
        <translation>the MP4 index</translation>
    </message>
    <message>
        <source>запись MP4</source>
        <translation>writing the MP4</translation>
    </message>
    <message>
        <source>ошибка MP4: %1 (%2)</source>
        <translation>MP4 error: %1 (%2)</translation>
    </message>
    <message>
        <source>Ошибка преобразования частоты (%1)</source>
        <translation>Sample rate conversion error (%1)</translation>
    </message>
    <message>
        <source>Кодировщик AAC не выдал ни одного пакета</source>
        <translation>The AAC encoder gave no packet</translation>
    </message>
    <message>
        <source>Не найдена программа синтеза речи zvuchar-synth</source>
        <translation>The speech synthesis program zvuchar-synth was not found</translation>
    </message>
    <message>
        <source>Не удалось запустить кодировщик MP3</source>
        <translation>Cannot start the MP3 encoder</translation>
    </message>
    <message>
        <source>Кодировщик MP3 отверг настройки (код %1)</source>
        <translation>The MP3 encoder refused the settings (code %1)</translation>
    </message>
    <message>
        <source>Ошибка кодировщика MP3 (код %1)</source>
        <translation>MP3 encoder error (code %1)</translation>
    </message>
    <message>
        <source>Кодировщик MP3 не выдал ни одного кадра</source>
        <translation>The MP3 encoder gave no frame</translation>
    </message>
    <message>
        <source>Не удалось запустить процесс синтеза речи: %1</source>
        <translation>Cannot start the speech synthesis process: %1</translation>
    </message>
    <message>
        <source>Не удалось запустить процесс синтеза речи «%1»: %2</source>
        <translation>Cannot start the speech synthesis process &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>Процесс синтеза речи не запустился (%1)</source>
        <translation>The speech synthesis process did not start (%1)</translation>
    </message>
    <message>
        <source>Процесс синтеза речи ответил не по правилам</source>
        <translation>The speech synthesis process answered out of protocol</translation>
    </message>
    <message>
        <source>Процесс синтеза речи не знает голоса с номером %1</source>
        <translation>The speech synthesis process knows no voice number %1</translation>
    </message>
    <message>
        <source>Текст для процесса синтеза речи со словами словаря занимает %1 байт, больше предела в %2 МБ</source>
        <translation>The text for the speech synthesis process with the dictionary&apos;s words takes %1 bytes, more than the limit of %2 MB</translation>
    </message>
    <message>
        <source>Процесс синтеза речи перестал отвечать (%1)</source>
        <translation>The speech synthesis process stopped answering (%1)</translation>
    </message>
    <message>
        <source>Процесс синтеза речи ответил не по правилам: сообщение в %1 байт, больше предела в %2 МБ</source>
        <translation>The speech synthesis process answered out of protocol: a message of %1 bytes, more than the limit of %2 MB</translation>
    </message>
    <message>
        <source>процесс не запущен</source>
        <translation>the process is not running</translation>
    </message>
    <message>
        <source>завис: %1 с ничего не присылал; процесс %2 «%3» остановлен</source>
        <translation>hung: it sent nothing for %1 s; the process %2 &apos;%3&apos; was stopped</translation>
    </message>
    <message>
        <source>процесс завершился с кодом %1</source>
        <translation>the process exited with code %1</translation>
    </message>
    <message>
        <source>процесс остановлен сигналом %1</source>
        <translation>the process was stopped by signal %1</translation>
    </message>
    <message>
        <source>Процесс синтеза речи работает с частотой %1 Гц вместо %2 Гц</source>
        <translation>The speech synthesis process works at %1 Hz instead of %2 Hz</translation>
    </message>
    <message>
        <source>Процесс синтеза речи прервал работу (%1)</source>
        <translation>The speech synthesis process broke off (%1)</translation>
    </message>
    <message>
        <source>Нет устройства вывода звука: звуковой сервер не найден или не отвечает</source>
        <translation>No sound output device: the sound server was not found or does not answer</translation>
    </message>
    <message>
        <source>Не удалось открыть устройство вывода звука</source>
        <translation>Cannot open the sound output device</translation>
    </message>
    <message>
        <source>Звуковой сервер перестал отвечать во время чтения</source>
        <translation>The sound server stopped answering during the reading</translation>
    </message>
    <message>
        <source>Звуковой сервер перестал принимать звук: чтение прервано</source>
        <translation>The sound server stopped taking sound: the reading was interrupted</translation>
    </message>
    <message>
        <source>Синтезатор речи занят: предыдущий текст ещё не произнесён</source>
        <translation>The speech synthesizer is busy: the previous text is not spoken yet</translation>
    </message>
    <message>
        <source>неизвестный формат записи (%1)</source>
        <translation>an unknown recording format (%1)</translation>
    </message>
    <message>
        <source>Нет голоса с номером %1</source>
        <translation>There is no voice number %1</translation>
    </message>
    <message>
        <source>Авто ВЫКЛЮЧЕНИЕ Компьютера через 10 сек</source>
        <translation>Switching the computer off in 10 s</translation>
    </message>
    <message>
        <source>Авто ВЫКЛЮЧЕНИЕ Компьютера через %1 сек</source>
        <translation>Switching the computer off in %1 s</translation>
    </message>
    <message>
        <source>Недопустимое имя книги «%1»: оно не может содержать «/» и не может быть «.» или «..», иначе файлы записи легли бы вне папки текста</source>
        <translation>Invalid book name &apos;%1&apos;: it may not contain &apos;/&apos; nor be &apos;.&apos; or &apos;..&apos;, or the recording&apos;s files would lie outside the text&apos;s folder</translation>
    </message>
    <message>
        <source>Чтение завершено</source>
        <translation>Reading finished</translation>
    </message>
    <message>
        <source>Записывать нечего: в книге нет текста</source>
        <translation>Nothing to record: the book has no text</translation>
    </message>
    <message>
        <source>Размер фрагмента должен быть не меньше 1 символа, а задано %1</source>
        <translation>The fragment size must be at least 1 character; %1 was given</translation>
    </message>
    <message>
        <source>Начальная позиция записи не может быть отрицательной, а задано %1</source>
        <translation>The recording&apos;s start position cannot be negative; %1 was given</translation>
    </message>
    <message>
        <source>Запись завершена</source>
        <translation>Recording finished</translation>
    </message>
    <message>
        <source>Остановка записи текущего фрагмента</source>
        <translation>Stopping the recording of the current fragment</translation>
    </message>
    <message>
        <source>Чтение вслух без окна не предусмотрено</source>
        <translation>Reading aloud without a window is not provided</translation>
    </message>
    <message>
        <source>Не удалось объединить фрагменты в файл «%1»: нет фрагмента «%2», фрагменты оставлены как есть</source>
        <translation>Cannot join the fragments into the file &apos;%1&apos;: the fragment &apos;%2&apos; is missing; the fragments are left as they are</translation>
    </message>
    <message>
        <source>Файлов: %1, длительность %2, папка %3</source>
        <translation>Files: %1, length %2, folder %3</translation>
    </message>
    <message>
        <source>Запись прервана ошибкой</source>
        <translation>Recording stopped by an error</translation>
    </message>
    <message>
        <source>Открыть папку</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>нет файла «%1»</source>
        <translation>there is no file &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Не удалось создать папку «%1»: %2</source>
        <translation>Cannot create the folder &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1»: неизвестно, когда звучат слова главы «%2»</source>
        <translation>Cannot write the file &apos;%1&apos;: when the words of the chapter &apos;%2&apos; are heard is not known</translation>
    </message>
</context>
</TS>
