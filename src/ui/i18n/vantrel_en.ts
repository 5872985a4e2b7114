<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English plural forms of the texts that show a count: singular first, then plural.
     A text with %n elsewhere in src/ui needs its entry here, under its class's full name. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>vantrel::PromptHistoryStatsView</name>
    <message numerus="yes">
        <source>You&apos;ve executed %n prompts with a %1% success rate.</source>
        <translation>
            <numerusform>You&apos;ve executed %n prompt with a %1% success rate.</numerusform>
            <numerusform>You&apos;ve executed %n prompts with a %1% success rate.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantrel::UsageEventsView</name>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n entry</numerusform>
            <numerusform>%n entries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantrel::UsageEventRow</name>
    <message numerus="yes">
        <source>%n tokens</source>
        <translation>
            <numerusform>%n token</numerusform>
            <numerusform>%n tokens</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vantrel::PlanStatusRow</name>
    <message numerus="yes">
        <source>%Ln credits</source>
        <translation>
            <numerusform>%Ln credit</numerusform>
            <numerusform>%Ln credits</numerusform>
        </translation>
    </message>
</context>
</TS>
