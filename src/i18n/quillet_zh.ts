<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>quillet</name>
    <message>
        <source>the folder holds no .chm file</source>
        <translation>该文件夹中没有 .chm 文件</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>没有这个文件</translation>
    </message>
    <message>
        <source>its document %1 would replace that of %2</source>
        <translation>它的文档 %1 会覆盖 %2 的文档</translation>
    </message>
    <message>
        <source>cannot start a conversion: out of file handles</source>
        <translation>无法开始转换：文件句柄已用尽</translation>
    </message>
    <message>
        <source>cannot start a conversion</source>
        <translation>无法开始转换</translation>
    </message>
    <message>
        <source>error: </source>
        <translation>错误：</translation>
    </message>
    <message>
        <source>the conversion ended with status %1</source>
        <translation>转换以状态 %1 结束</translation>
    </message>
    <message>
        <source>converted %1 -&gt; %2</source>
        <translation>已转换 %1 -&gt; %2</translation>
    </message>
    <message>
        <source>failed %1: %2</source>
        <translation>失败 %1：%2</translation>
    </message>
    <message>
        <source>cancelled %1</source>
        <translation>已取消 %1</translation>
    </message>
    <message>
        <source>cannot write into %1: there is no such folder (--mkdir creates it)</source>
        <translation>无法写入 %1：没有这个文件夹（--mkdir 会创建它）</translation>
    </message>
    <message>
        <source>%1 converted, %2 failed, %3 cancelled</source>
        <translation>%1 个已转换，%2 个失败，%3 个已取消</translation>
    </message>
    <message>
        <source>failed: %1: %2</source>
        <translation>失败：%1：%2</translation>
    </message>
    <message>
        <source>Decompiling...</source>
        <translation>正在解压帮助文件...</translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation>正在分析...</translation>
    </message>
    <message>
        <source>Starting the document engine...</source>
        <translation>正在启动文档引擎...</translation>
    </message>
    <message>
        <source>保存文档...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write %1: the folder %2 does not exist (--mkdir creates it)</source>
        <translation>无法写入 %1：文件夹 %2 不存在（--mkdir 会创建它）</translation>
    </message>
    <message>
        <source>Preparing to distill pages...</source>
        <translation>正在准备提取页面...</translation>
    </message>
    <message>
        <source>Distilling pages...</source>
        <translation>正在提取页面...</translation>
    </message>
    <message>
        <source>a table of %1 rows is read without its row and column spans, which would make a grid of more than %2 cells.</source>
        <translation>一个 %1 行的表格按无跨行跨列读取，否则其网格将超过 %2 个单元格。</translation>
    </message>
    <message>
        <source>用户取消！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>失败。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 拒绝访问！它可能已被打开。请关闭它，然后重试。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: </source>
        <translation>警告：</translation>
    </message>
    <message>
        <source>(no terminal to answer on: abort)</source>
        <translation>（没有可以回答的终端：中止）</translation>
    </message>
    <message>
        <source>[a]bort or [r]etry? </source>
        <translation>中止 [a] 还是重试 [r]？</translation>
    </message>
    <message>
        <source>%1 was not saved</source>
        <translation>%1 未保存</translation>
    </message>
    <message>
        <source>字体名称:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大小:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>样式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粗体</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>斜体</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下划线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>预览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标题样式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>信件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小报</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>法律</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义大小...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word 97-2003 文档 (*.doc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word 文档 (*.docx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CHM 文件:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查看</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word 文档:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文档标题:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>页面设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>纸张大小:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边距 (mm):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>顶部:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>底部:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左侧:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右侧:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放弃</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>融入到</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标题:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取链接的其他帮助文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>页面链接到同一文件夹中的其他帮助文件时（ms-its:other.chm::），将其页面一并转换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元素</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>封面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标头</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>页脚</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示级别:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>索引</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助文件有索引文件（.hhk）时，在文档末尾用其关键字建立索引</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>增强</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加标题号码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超链接后添加提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示格式:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始新的一页:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用于第一级主题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用于每一个主题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标题样式..</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>项目(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存当前设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>载入原始设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转换...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择 CHM 文件转换</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CHM 文件 (*.chm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转换到</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft Word 尚未安装。无法继续。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建封面...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建 TOC...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>页眉和页脚...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新 TOC...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>调整内嵌形状...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resizing inline Shapes (%1 of %2)...</source>
        <translation>正在调整嵌入图形大小（第 %1 个，共 %2 个）...</translation>
    </message>
    <message>
        <source>打开文档...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK!</source>
        <translation>完成！</translation>
    </message>
    <message>
        <source>Document engine started.</source>
        <translation>文档引擎已启动。</translation>
    </message>
    <message>
        <source>Freshing document(it may take a long time)...</source>
        <translation>正在更新文档（可能需要较长时间）...</translation>
    </message>
    <message>
        <source>创建文件...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing (%1 of %2) %3...</source>
        <translation>正在处理（第 %1 页，共 %2 页）%3...</translation>
    </message>
    <message>
        <source>the compiled help file</source>
        <translation>编译的帮助文件</translation>
    </message>
    <message>
        <source>print JSON</source>
        <translation>以 JSON 输出</translation>
    </message>
    <message>
        <source>unpack at most BYTES bytes from the help file</source>
        <translation>从帮助文件中最多解压 BYTES 字节</translation>
    </message>
    <message>
        <source>200 times its size, at least 64 MiB</source>
        <translation>其大小的 200 倍，至少 64 MiB</translation>
    </message>
    <message>
        <source>read no page, style sheet or contents file larger than BYTES</source>
        <translation>不读取大于 BYTES 字节的页面、样式表或目录文件</translation>
    </message>
    <message>
        <source>take on at most N contents entries and pages</source>
        <translation>最多接受 N 个目录条目和页面</translation>
    </message>
    <message>
        <source>keep at most BYTES of distilled pages in memory between the steps</source>
        <translation>各步骤之间最多在内存中保留 BYTES 字节的已提取页面</translation>
    </message>
    <message>
        <source>show the title, default topic, language and code page</source>
        <translation>显示标题、默认主题、语言和代码页</translation>
    </message>
    <message>
        <source>list the contents entries (level, status, title, page, index keywords)</source>
        <translation>列出目录条目（级别、状态、标题、页面、索引关键字）</translation>
    </message>
    <message>
        <source>unpack and distil into DIR, with DIR/contents.json</source>
        <translation>解压并提取到 DIR，附 DIR/contents.json</translation>
    </message>
    <message>
        <source>a new or empty folder</source>
        <translation>新的或空的文件夹</translation>
    </message>
    <message>
        <source>leave out pages outside the contents</source>
        <translation>省略目录之外的页面</translation>
    </message>
    <message>
        <source>read no other help file that pages link to (ms-its:other.chm::/page.htm)</source>
        <translation>不读取页面链接到的其他帮助文件（ms-its:other.chm::/page.htm）</translation>
    </message>
    <message>
        <source>the heading of pages outside the contents</source>
        <translation>目录之外页面的标题</translation>
    </message>
    <message>
        <source>a hint after links between topics, &quot;[Title No.]&quot; standing for the target&apos;s chapter number</source>
        <translation>主题间链接后的提示，其中 &quot;[Title No.]&quot; 代表目标的章节编号</translation>
    </message>
    <message>
        <source>convert into a Word document or a PDF (default: FILE.docx); the output name must end in .docx, .doc or .pdf</source>
        <translation>转换为 Word 文档或 PDF（默认：FILE.docx）；输出文件名必须以 .docx、.doc 或 .pdf 结尾</translation>
    </message>
    <message>
        <source>the compiled help files, or folders of them</source>
        <translation>编译的帮助文件，或存放它们的文件夹</translation>
    </message>
    <message>
        <source>the document to write; - for standard output (as --format says)</source>
        <translation>要写入的文档；- 表示标准输出（格式按 --format）</translation>
    </message>
    <message>
        <source>the document title</source>
        <translation>文档标题</translation>
    </message>
    <message>
        <source>the help file&apos;s title</source>
        <translation>帮助文件的标题</translation>
    </message>
    <message>
        <source>the language whose code page decodes the title and contents</source>
        <translation>用其代码页解码标题和目录的语言</translation>
    </message>
    <message>
        <source>paper, or its size in mm</source>
        <translation>纸张，或以毫米为单位的尺寸</translation>
    </message>
    <message>
        <source>margins in mm</source>
        <translation>页边距（毫米）</translation>
    </message>
    <message>
        <source>no cover page</source>
        <translation>不要封面</translation>
    </message>
    <message>
        <source>no page header</source>
        <translation>不要页眉</translation>
    </message>
    <message>
        <source>no page footer</source>
        <translation>不要页脚</translation>
    </message>
    <message>
        <source>no table of contents</source>
        <translation>不要目录</translation>
    </message>
    <message>
        <source>heading levels in the contents, 1-9</source>
        <translation>目录中的标题级数，1-9</translation>
    </message>
    <message>
        <source>the caption above the contents</source>
        <translation>目录上方的标题</translation>
    </message>
    <message>
        <source>no chapter numbers before the headings</source>
        <translation>标题前不加章节编号</translation>
    </message>
    <message>
        <source>a hint after links between topics</source>
        <translation>主题间链接后的提示</translation>
    </message>
    <message>
        <source>where topics start a new page</source>
        <translation>主题从何处另起一页</translation>
    </message>
    <message>
        <source>no index at the back from the help file&apos;s index keywords</source>
        <translation>不在文末根据帮助文件的索引关键字生成索引</translation>
    </message>
    <message>
        <source>font of heading level L</source>
        <translation>第 L 级标题的字体</translation>
    </message>
    <message>
        <source>how long LibreOffice may take over a .doc or .pdf; 0 for no limit</source>
        <translation>LibreOffice 生成 .doc 或 .pdf 最多可用的时间；0 表示不限</translation>
    </message>
    <message>
        <source>who draws a .pdf: Quillet itself, or LibreOffice from the .docx</source>
        <translation>由谁绘制 .pdf：Quillet 自己，或由 LibreOffice 从 .docx 生成</translation>
    </message>
    <message>
        <source>with several help files: write each document into DIR</source>
        <translation>多个帮助文件时：把每个文档写入 DIR</translation>
    </message>
    <message>
        <source>beside each help file</source>
        <translation>各帮助文件旁边</translation>
    </message>
    <message>
        <source>with several help files: convert N at a time</source>
        <translation>多个帮助文件时：同时转换 N 个</translation>
    </message>
    <message>
        <source>the number of cores</source>
        <translation>处理器核心数</translation>
    </message>
    <message>
        <source>with several help files, or -o -: what to write</source>
        <translation>多个帮助文件或 -o - 时：写入的格式</translation>
    </message>
    <message>
        <source>create the folder of -o or -O when it does not exist</source>
        <translation>-o 或 -O 的文件夹不存在时创建它</translation>
    </message>
    <message>
        <source>say nothing but errors</source>
        <translation>只显示错误</translation>
    </message>
    <message>
        <source>a line whenever the progress text changes</source>
        <translation>进度文字每次变化时输出一行</translation>
    </message>
    <message>
        <source>report start, progress, done and error as JSON lines on standard error</source>
        <translation>在标准错误上以 JSON 行报告开始、进度、完成和错误</translation>
    </message>
    <message>
        <source>open the document when done</source>
        <translation>完成后打开文档</translation>
    </message>
    <message>
        <source>print each stage&apos;s wall time and the peak memory to standard error</source>
        <translation>在标准错误上输出各阶段用时和内存峰值</translation>
    </message>
    <message>
        <source>see %1 --help</source>
        <translation>请参阅 %1 --help</translation>
    </message>
    <message>
        <source>Options of %1 (defaults in brackets):</source>
        <translation>%1 的选项（方括号内为默认值）：</translation>
    </message>
    <message>
        <source>Options of %1:</source>
        <translation>%1 的选项：</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>用法：</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>--format and -j are for several help files or -o -; name the document with -o</source>
        <translation>--format 和 -j 用于多个帮助文件或 -o -；请用 -o 指定文档</translation>
    </message>
    <message>
        <source>--open needs a document in a file, not on standard output</source>
        <translation>--open 需要写入文件的文档，而不是标准输出</translation>
    </message>
    <message>
        <source>-o names one document; with several help files, give -O DIR</source>
        <translation>-o 只指定一个文档；多个帮助文件请用 -O DIR</translation>
    </message>
    <message>
        <source>--open is for one help file</source>
        <translation>--open 只用于单个帮助文件</translation>
    </message>
    <message>
        <source>Quillet turns a compiled HTML Help file (.chm) into one Word document or a PDF.</source>
        <translation>Quillet 把编译的 HTML 帮助文件（.chm）转换为一个 Word 文档或 PDF。</translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation>显示本帮助并退出</translation>
    </message>
    <message>
        <source>show the version and exit</source>
        <translation>显示版本并退出</translation>
    </message>
    <message>
        <source>show this command&apos;s help and exit</source>
        <translation>显示本命令的帮助并退出</translation>
    </message>
    <message>
        <source>unknown option or command &apos;%1&apos;</source>
        <translation>未知的选项或命令 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>cannot open %1: there is no such file</source>
        <translation>无法打开 %1：没有这个文件</translation>
    </message>
    <message>
        <source>standard output is a terminal: redirect it to a file, or name the document with -o</source>
        <translation>标准输出是终端：请把它重定向到文件，或用 -o 指定文档</translation>
    </message>
    <message>
        <source>cannot write %1: it is a folder</source>
        <translation>无法写入 %1：它是一个文件夹</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>the conversion failed</source>
        <translation>转换失败</translation>
    </message>
    <message>
        <source>the conversion wrote no document</source>
        <translation>转换没有写出文档</translation>
    </message>
    <message>
        <source>cannot write the document to standard output</source>
        <translation>无法把文档写到标准输出</translation>
    </message>
    <message>
        <source>%1 is in use; nothing was written</source>
        <translation>%1 正在使用中；未写入任何内容</translation>
    </message>
    <message>
        <source>Wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>Exit status: 0 done, 1 failed (the reason is on standard error), 2 wrong usage,
130 stopped by Ctrl-C, a hang-up or SIGTERM before the work was done (contents,
distill and convert then leave nothing behind; an existing document stays as it was).
</source>
        <translation>退出状态：0 完成，1 失败（原因见标准错误），2 用法错误，
130 在完成前被 Ctrl-C、挂断或 SIGTERM 停止（此时 contents、
distill 和 convert 不留下任何东西；已有的文档保持原样）。
</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>in the help file&apos;s language</source>
        <translation>使用帮助文件的语言</translation>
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
        <translation>用法： quillet-gui [FILE.chm]
       quillet-gui --help | --version

打开 Quillet 的窗口，把编译的 HTML 帮助文件（.chm）转换为 Word 文档
（.docx 或 .doc）或 PDF。给出 FILE.chm 时，它就是要转换的帮助文件。
命令 quillet 不用窗口进行转换（请参阅 quillet --help）。

选项：
  -h, --help     显示本帮助并退出
  -v, --version  显示版本并退出

Qt 自己的选项（-platform NAME、-style NAME 等）会交给 Qt。
</translation>
    </message>
    <message>
        <source>See quillet-gui --help.</source>
        <translation>请参阅 quillet-gui --help。</translation>
    </message>
    <message>
        <source>Only one help file can be opened at a time.</source>
        <translation>一次只能打开一个帮助文件。</translation>
    </message>
    <message>
        <source>[Automatic]</source>
        <translation>[自动]</translation>
    </message>
    <message>
        <source>Open the document when done</source>
        <translation>完成后打开文档</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a compiled HTML Help file (.chm).</source>
        <translation>&quot;%1&quot; 不是编译的 HTML 帮助文件（.chm）。</translation>
    </message>
    <message>
        <source>Cannot open the user guide: there is no file %1.</source>
        <translation>无法打开用户指南：没有文件 %1。</translation>
    </message>
    <message>
        <source>%1 is required</source>
        <translation>缺少 %1</translation>
    </message>
    <message>
        <source>%1 needs a value: %2</source>
        <translation>%1 需要一个值：%2</translation>
    </message>
    <message>
        <source>a number of bytes</source>
        <translation>字节数</translation>
    </message>
    <message>
        <source>(sizes in whole millimetres)</source>
        <translation>（尺寸为整毫米）</translation>
    </message>
    <message>
        <source>the size must be positive</source>
        <translation>尺寸必须为正数</translation>
    </message>
    <message>
        <source>TOP,BOTTOM,LEFT,RIGHT in whole millimetres</source>
        <translation>TOP,BOTTOM,LEFT,RIGHT（整毫米）</translation>
    </message>
    <message>
        <source>margins cannot be negative</source>
        <translation>页边距不能为负数</translation>
    </message>
    <message>
        <source>LEVEL=Name,Size,Color,[BIUS] with LEVEL 1 to 9</source>
        <translation>LEVEL=Name,Size,Color,[BIUS]，LEVEL 为 1 到 9</translation>
    </message>
    <message>
        <source>a language identifier such as 0x0804 or a name such as &quot;Chinese (China)&quot;</source>
        <translation>语言标识符（如 0x0804）或名称（如 &quot;Chinese (China)&quot;）</translation>
    </message>
    <message>
        <source>%1 takes %2, not &apos;%3&apos;</source>
        <translation>%1 应为 %2，而不是 &apos;%3&apos;</translation>
    </message>
    <message>
        <source>a number of entries</source>
        <translation>条目数</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>太大</translation>
    </message>
    <message>
        <source>a file name ending in .docx, .doc or .pdf, or -</source>
        <translation>以 .docx、.doc 或 .pdf 结尾的文件名，或 -</translation>
    </message>
    <message>
        <source>1 to 9</source>
        <translation>1 到 9</translation>
    </message>
    <message>
        <source>a number of minutes, 0 or more</source>
        <translation>分钟数，0 或更多</translation>
    </message>
    <message>
        <source>quillet or libreoffice</source>
        <translation>quillet 或 libreoffice</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>一个文件夹</translation>
    </message>
    <message>
        <source>1 to 256</source>
        <translation>1 到 256</translation>
    </message>
    <message>
        <source>docx, doc or pdf</source>
        <translation>docx、doc 或 pdf</translation>
    </message>
</context>
</TS>
