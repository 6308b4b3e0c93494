<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>quillet</name>
    <message>
        <source>Decompiling...</source>
        <translation>Decompiling...</translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation>Analyzing...</translation>
    </message>
    <message>
        <source>保存文档...</source>
        <translation>Saving the document...</translation>
    </message>
    <message>
        <source>Preparing to distill pages...</source>
        <translation>Preparing to distill pages...</translation>
    </message>
    <message>
        <source>Distilling pages...</source>
        <translation>Distilling pages...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>失败。</source>
        <translation>Failed.</translation>
    </message>
    <message>
        <source> 拒绝访问！它可能已被打开。请关闭它，然后重试。</source>
        <translation> cannot be written: it may be open in another program. Close it, then try again.</translation>
    </message>
    <message>
        <source>字体名称:</source>
        <translation>Font name:</translation>
    </message>
    <message>
        <source>大小:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>颜色:</source>
        <translation>Color:</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>斜体</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>下划线</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>标题样式</source>
        <translation>Heading Styles</translation>
    </message>
    <message>
        <source>信件</source>
        <translation>Letter</translation>
    </message>
    <message>
        <source>小报</source>
        <translation>Tabloid</translation>
    </message>
    <message>
        <source>法律</source>
        <translation>Legal</translation>
    </message>
    <message>
        <source>自定义大小...</source>
        <translation>Custom size...</translation>
    </message>
    <message>
        <source>Word 97-2003 文档 (*.doc)</source>
        <translation>Word 97-2003 documents (*.doc)</translation>
    </message>
    <message>
        <source>Word 文档 (*.docx)</source>
        <translation>Word documents (*.docx)</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>CHM 文件:</source>
        <translation>Help file (.chm):</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Word 文档:</source>
        <translation>Document:</translation>
    </message>
    <message>
        <source>文档标题:</source>
        <translation>Document title:</translation>
    </message>
    <message>
        <source>语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>页面设置</source>
        <translation>Page Setup</translation>
    </message>
    <message>
        <source>纸张大小:</source>
        <translation>Paper size:</translation>
    </message>
    <message>
        <source>高度:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>边距 (mm):</source>
        <translation>Margins (mm):</translation>
    </message>
    <message>
        <source>顶部:</source>
        <translation>Top:</translation>
    </message>
    <message>
        <source>底部:</source>
        <translation>Bottom:</translation>
    </message>
    <message>
        <source>左侧:</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>右侧:</source>
        <translation>Right:</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Pages outside the contents</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Leave out</translation>
    </message>
    <message>
        <source>读取链接的其他帮助文件</source>
        <translation>Read help files that pages link to</translation>
    </message>
    <message>
        <source>页面链接到同一文件夹中的其他帮助文件时（ms-its:other.chm::），将其页面一并转换</source>
        <translation>When pages link to another help file in the same folder (ms-its:other.chm::), convert its pages too</translation>
    </message>
    <message>
        <source>融入到</source>
        <translation>Include under</translation>
    </message>
    <message>
        <source>标题:</source>
        <translation>Heading:</translation>
    </message>
    <message>
        <source>元素</source>
        <translation>Elements</translation>
    </message>
    <message>
        <source>封面</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>标头</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>页脚</source>
        <translation>Footer</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>显示级别:</source>
        <translation>Levels shown:</translation>
    </message>
    <message>
        <source>增强</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>添加标题号码</source>
        <translation>Number the headings</translation>
    </message>
    <message>
        <source>超链接后添加提示</source>
        <translation>Add a hint after links</translation>
    </message>
    <message>
        <source>提示格式:</source>
        <translation>Hint format:</translation>
    </message>
    <message>
        <source>开始新的一页:</source>
        <translation>Start a new page:</translation>
    </message>
    <message>
        <source>连续</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>用于第一级主题</source>
        <translation>For each first-level topic</translation>
    </message>
    <message>
        <source>用于每一个主题</source>
        <translation>For every topic</translation>
    </message>
    <message>
        <source>标题样式..</source>
        <translation>Heading Styles...</translation>
    </message>
    <message>
        <source>转换</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>项目(&amp;P)</source>
        <translation>&amp;Project</translation>
    </message>
    <message>
        <source>保存当前设置</source>
        <translation>Save Current Settings</translation>
    </message>
    <message>
        <source>载入原始设置</source>
        <translation>Load Default Settings</translation>
    </message>
    <message>
        <source>转换...</source>
        <translation>Convert...</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>选择 CHM 文件转换</source>
        <translation>Choose a help file to convert</translation>
    </message>
    <message>
        <source>CHM 文件 (*.chm)</source>
        <translation>Compiled help files (*.chm)</translation>
    </message>
    <message>
        <source>转换到</source>
        <translation>Convert to</translation>
    </message>
    <message>
        <source>Microsoft Word 尚未安装。无法继续。</source>
        <translation>Microsoft Word is not installed. The conversion cannot go on.</translation>
    </message>
    <message>
        <source>创建封面...</source>
        <translation>Creating the cover...</translation>
    </message>
    <message>
        <source>创建 TOC...</source>
        <translation>Creating the table of contents...</translation>
    </message>
    <message>
        <source>页眉和页脚...</source>
        <translation>Headers and footers...</translation>
    </message>
    <message>
        <source>更新 TOC...</source>
        <translation>Updating the table of contents...</translation>
    </message>
    <message>
        <source>调整内嵌形状...</source>
        <translation>Resizing inline shapes...</translation>
    </message>
    <message>
        <source>Resizing inline Shapes (%1 of %2)...</source>
        <translation>Resizing inline shapes (%1 of %2)...</translation>
    </message>
    <message>
        <source>打开文档...</source>
        <translation>Opening the document...</translation>
    </message>
    <message>
        <source>OK!</source>
        <translation>OK!</translation>
    </message>
    <message>
        <source>Freshing document(it may take a long time)...</source>
        <translation>Refreshing the document (this may take a while)...</translation>
    </message>
    <message>
        <source>创建文件...</source>
        <translation>Creating the document...</translation>
    </message>
    <message>
        <source>Processing (%1 of %2) %3...</source>
        <translation>Processing (%1 of %2) %3...</translation>
    </message>
    <message>
        <source>用户取消！</source>
        <translation>Cancelled by the user.</translation>
    </message>
    <message>
        <source>a table of %1 rows is read without its row and column spans, which would make a grid of more than %2 cells.</source>
        <translation>a table of %1 rows is read without its row and column spans, which would make a grid of more than %2 cells.</translation>
    </message>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>帮助文件有索引文件（.hhk）时，在文档末尾用其关键字建立索引</source>
        <translation>When the help file has an index file (.hhk), build an index from its keywords at the end of the document</translation>
    </message>
    <message>
        <source>the folder holds no .chm file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its document %1 would replace that of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot start a conversion: out of file handles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot start a conversion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the conversion ended with status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>converted %1 -&gt; %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancelled %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write into %1: there is no such folder (--mkdir creates it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 converted, %2 failed, %3 cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting the document engine...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write %1: the folder %2 does not exist (--mkdir creates it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no terminal to answer on: abort)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[a]bort or [r]etry? </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document engine started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compiled help file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unpack at most BYTES bytes from the help file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200 times its size, at least 64 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read no page, style sheet or contents file larger than BYTES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>take on at most N contents entries and pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keep at most BYTES of distilled pages in memory between the steps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show the title, default topic, language and code page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>list the contents entries (level, status, title, page, index keywords)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unpack and distil into DIR, with DIR/contents.json</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a new or empty folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>leave out pages outside the contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read no other help file that pages link to (ms-its:other.chm::/page.htm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the heading of pages outside the contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a hint after links between topics, &quot;[Title No.]&quot; standing for the target&apos;s chapter number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>convert into a Word document or a PDF (default: FILE.docx); the output name must end in .docx, .doc or .pdf</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the compiled help files, or folders of them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the document to write; - for standard output (as --format says)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the document title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the help file&apos;s title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the language whose code page decodes the title and contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>paper, or its size in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>margins in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no cover page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no page header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no page footer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no table of contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heading levels in the contents, 1-9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the caption above the contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no chapter numbers before the headings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a hint after links between topics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>where topics start a new page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no index at the back from the help file&apos;s index keywords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font of heading level L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>how long LibreOffice may take over a .doc or .pdf; 0 for no limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>who draws a .pdf: Quillet itself, or LibreOffice from the .docx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with several help files: write each document into DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>beside each help file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with several help files: convert N at a time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number of cores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with several help files, or -o -: what to write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>create the folder of -o or -O when it does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>say nothing but errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a line whenever the progress text changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>report start, progress, done and error as JSON lines on standard error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>open the document when done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print each stage&apos;s wall time and the peak memory to standard error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>see %1 --help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options of %1 (defaults in brackets):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options of %1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--format and -j are for several help files or -o -; name the document with -o</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--open needs a document in a file, not on standard output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-o names one document; with several help files, give -O DIR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--open is for one help file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet turns a compiled HTML Help file (.chm) into one Word document or a PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show the version and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show this command&apos;s help and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option or command &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open %1: there is no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard output is a terminal: redirect it to a file, or name the document with -o</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write %1: it is a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the conversion failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the conversion wrote no document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the document to standard output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is in use; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrote %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit status: 0 done, 1 failed (the reason is on standard error), 2 wrong usage,
130 stopped by Ctrl-C, a hang-up or SIGTERM before the work was done (contents,
distill and convert then leave nothing behind; an existing document stays as it was).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in the help file&apos;s language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: quillet-gui [FILE.chm]
       quillet-gui --help | --version

Opens Quillet&apos;s window, which converts a compiled HTML Help file (.chm) into a Word
document (.docx or .doc) or a PDF. FILE.chm, when given, is the help file to convert.
The command `quillet` converts without a window (see quillet --help).

Options:
  -h, --help     show this help and exit
  -v, --version  show the version and exit

Qt&apos;s own options (-platform NAME, -style NAME, ...) are passed on to Qt.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See quillet-gui --help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one help file can be opened at a time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Automatic]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the document when done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a compiled HTML Help file (.chm).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the user guide: there is no file %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a number of bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(sizes in whole millimetres)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the size must be positive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOP,BOTTOM,LEFT,RIGHT in whole millimetres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>margins cannot be negative</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LEVEL=Name,Size,Color,[BIUS] with LEVEL 1 to 9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a language identifier such as 0x0804 or a name such as &quot;Chinese (China)&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes %2, not &apos;%3&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a number of entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file name ending in .docx, .doc or .pdf, or -</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 to 9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a number of minutes, 0 or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quillet or libreoffice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 to 256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>docx, doc or pdf</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
