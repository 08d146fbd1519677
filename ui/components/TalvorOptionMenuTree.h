#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

/** A label that stands for one file chosen from a folder tree.

    A click rescans the folder and pops up a menu whose sub-menus mirror the
    sub-folders and whose items are the files matching a wildcard; the chosen
    file becomes the selection, the label shows its name without extension and
    the label's listeners are told. Stepping to the next or previous file and
    selecting by path or by menu id work on the lists of the last scan.

    Menu item ids are 1, 2, 3, ... in the order the scan lists the files
    (depth first: a folder's sub-folders before its own files); id i belongs
    to filePaths[i - 1] and fileNames[i - 1] until the next scan.

    The pop-up is shown without waiting (hosts forbid modal loops), so its
    result arrives later: it is looked up in the lists of whatever scan is
    newest by then, and it is dropped when the label is gone. */
class TalvorOptionMenuTree : public juce::Label
{
public:
    explicit TalvorOptionMenuTree (const juce::String& componentName);
    ~TalvorOptionMenuTree() override;

    void mouseDown (const juce::MouseEvent& event) override;

    virtual void setDirectoryPath (juce::String path);
    virtual void setSelectedFilePath (juce::String path);
    virtual void setSelectedFileIndex (int id);
    virtual void setAsRecursive (bool shouldBeRecursive);
    virtual void setFileExtension (juce::String pattern);
    virtual juce::String getSelectedFilePath();
    virtual int getSelectedFileIndex();
    virtual juce::String getFilePath (int index);
    virtual juce::String getFileName (int index);
    virtual int getNumOfFiles();
    virtual void nextResult();
    virtual void previousResult();

    /** Rescans the folder and rebuilds every menu; true when the selected
        file was listed. */
    bool createMenuTree();

    /** What a pop-up result r does (r <= 0: the menu was dismissed). The
        pop-up's callback calls this; ids are looked up in the newest scan, and
        an id that scan does not know is ignored. */
    void handleMenuResult (int result);

    /** The root menu of the last scan, or nullptr before any scan. */
    const juce::PopupMenu* getRootMenu() const;

    /** Folders deeper than this below the root are not listed: it bounds a
        scan whatever the disk holds. */
    static constexpr int maxFolderDepth = 16;

protected:
    int createSubMenu (juce::String folder, bool isRoot, bool& found);

    /** Scans, then pops up the root menu anchored on this label without
        waiting; chosen runs with the result unless this label was deleted
        meanwhile. Nothing is shown when the scan made no menu. */
    void showRootMenu (std::function<void (int)> chosen);

    /** The relative form of a listed file's full path: directoryPath
        removed, then the leading separator; "./" in front of a leading '~',
        which the framework's child-file lookup would take as a home
        folder. */
    juce::String relativeFormOf (const juce::String& fullPath) const;

    /** directoryPath as a folder; an empty file when it is not a full path,
        so a misconfigured tree lists, reads and writes nothing. */
    juce::File rootFolder() const;

    /** True when id names a file listed by the last build. */
    bool isListedId (int id) const noexcept;

    juce::OwnedArray<juce::PopupMenu> menus;
    int menuCount = 0;
    int nextId = 1;
    juce::StringArray filePaths;
    juce::StringArray fileNames;
    juce::String directoryPath;
    juce::String lastSelectedPath;
    juce::String selectedFilePath;
    int selectedIndex = 0;
    juce::String fileExtension{"*"};
    bool recursive = true;

private:
    /** The folder's entries of one kind, in the order the menu shows them. */
    juce::Array<juce::File> listEntries (const juce::File& folder, int whatToLookFor, const juce::String& pattern) const;

    /** Sub-folders the scan descends into: inside the root after links are
        followed, not visited before in this scan, and not too deep. */
    juce::Array<juce::File> subFoldersToWalk (const juce::File& folder, int depth, std::set<juce::String>& visited) const;

    /** Matching files the scan lists: those that stay inside the root after
        links are followed. */
    juce::Array<juce::File> filesToList (const juce::File& folder) const;

    int countFolders (const juce::File& folder, int depth, std::set<juce::String>& visited) const;

    /** menus[menuCount], grown when the disk gained folders since the count. */
    juce::PopupMenu& menuBeingFilled();

    // The scan in progress: its link-free root, the depth of the folder being
    // filled and the real paths of the folders walked so far.
    juce::File scanRoot;
    int walkDepth = 0;
    std::set<juce::String> walkVisited;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorOptionMenuTree)
};
