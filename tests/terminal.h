// Runs a built program in a pseudo-terminal, as a person at a console would
// meet it: type keys, wait for text on the screen, check the terminal's mode.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

class TerminalRun {
public:
    // Starts `program` in `folder` on a new pseudo-terminal, with only `env`
    // as its environment.
    TerminalRun(const std::string& program, const std::string& folder, const std::vector<std::string>& env);
    // The same with arguments (`command[0]` is the program), and with the
    // terminal's escape sequences taken out of the screen text when
    // `stripEscapes` is set (for consoles that move the cursor as they draw).
    TerminalRun(const std::vector<std::string>& command, const std::string& folder,
                const std::vector<std::string>& env, bool stripEscapes, bool jobControl = false);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Types keys as they would come from the keyboard ("\r" is Enter).
    void type(const std::string& keys);

    // Waits until `text` appears on the screen after the previous match, and
    // moves past it. False after the timeout.
    bool waitFor(const std::string& text, int timeoutMs = 15000);

    // Waits until the program has switched the terminal to single keys (no
    // canonical mode, no echo), so that keys typed now reach it as keys.
    bool waitForKeyMode(int timeoutMs = 15000);

    // Everything shown so far (the terminal's CR LF folded to LF), and the
    // part after the last match.
    std::string screen();
    std::string rest();

    // Waits for the program to end; its wait status, or -1 after the timeout.
    int waitExit(int timeoutMs = 15000);

    void sendSignal(int sig);

    // With job control: the program runs as the terminal's foreground job
    // under a session leader, as under a shell, so Ctrl-Z stops it. This
    // continues it (fg).
    void continueJob();
    // The process id of the terminal's foreground job (the program, under
    // job control); -1 when there is none.
    pid_t foregroundJob() const;

    // The current settings of the terminal the program runs on.
    struct termios settings() const;

private:
    void drain(int timeoutMs);
    std::string cleaned();

    bool stripEscapes_ = false;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string raw_;
    std::size_t cursor_ = 0;
};

// Logs the machine at the terminal in with the card `number` and its
// password (Chinese screens); whether it came to the menu.
bool atTheMenu(TerminalRun& machine, const std::string& number, const std::string& password);
