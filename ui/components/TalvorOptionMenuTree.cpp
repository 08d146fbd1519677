#include "TalvorOptionMenuTree.h"

#include "PathContainment.h"
#include "plugin/PresetPath.h"

namespace
{
/** Users expect the same menu on every click, whatever order the file system
    lists in: names in natural, case-insensitive order, ties broken by case. */
struct NaturalNameOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        const auto nameA = a.getFileName();
        const auto nameB = b.getFileName();
        const auto natural = nameA.compareNatural (nameB);
        return natural != 0 ? natural : nameA.compare (nameB);
    }
};

/** A folder path as a file; an empty file for a path the framework could not
    take as a full path ("~" stands for the home folder there). */
juce::File folderFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~') ? juce::File (path) : juce::File();
}
} // namespace

TalvorOptionMenuTree::TalvorOptionMenuTree (const juce::String& componentName)
    : juce::Label (componentName, {})
    , directoryPath (juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                         .getChildFile ("Audio Music Apps")
                         .getFullPathName())
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, juce::Colours::white);
    setEditable (false, false, false);
}

TalvorOptionMenuTree::~TalvorOptionMenuTree()
{
    // An open pop-up's callback is guarded by a safe pointer, so closing it
    // first only keeps a menu from outliving the label it belongs to.
    juce::PopupMenu::dismissAllActiveMenus();
    menus.clear();
}

//==============================================================================
void TalvorOptionMenuTree::setDirectoryPath (juce::String path)
{
    directoryPath = path.replaceCharacter ('\\', '/');
}

void TalvorOptionMenuTree::setSelectedFilePath (juce::String path)
{
    selectedFilePath = path.replaceCharacter ('\\', '/');

    if (createMenuTree())
        setText (fileNames[selectedIndex - 1], juce::dontSendNotification);
    else
        setText (rootFolder().getChildFile (path).getFileNameWithoutExtension(), juce::dontSendNotification);
}

bool TalvorOptionMenuTree::isListedId (int id) const noexcept
{
    return id >= 1 && id < nextId && ! filePaths.isEmpty() && filePaths[0].isNotEmpty();
}

void TalvorOptionMenuTree::setSelectedFileIndex (int id)
{
    if (! isListedId (id))
        return;

    selectedIndex = id;
    selectedFilePath = relativeFormOf (filePaths[id - 1]);
    setText (fileNames[id - 1], juce::dontSendNotification);
}

void TalvorOptionMenuTree::setAsRecursive (bool shouldBeRecursive)
{
    recursive = shouldBeRecursive;
}

void TalvorOptionMenuTree::setFileExtension (juce::String pattern)
{
    fileExtension = pattern;
}

juce::String TalvorOptionMenuTree::getSelectedFilePath()
{
    return selectedFilePath;
}

int TalvorOptionMenuTree::getSelectedFileIndex()
{
    return selectedIndex;
}

juce::String TalvorOptionMenuTree::getFilePath (int index)
{
    return filePaths[index];
}

juce::String TalvorOptionMenuTree::getFileName (int index)
{
    return fileNames[index];
}

int TalvorOptionMenuTree::getNumOfFiles()
{
    return nextId;
}

void TalvorOptionMenuTree::nextResult()
{
    if (selectedIndex >= nextId - 1)
        setSelectedFileIndex (1);
    else
        setSelectedFileIndex (selectedIndex + 1);
}

void TalvorOptionMenuTree::previousResult()
{
    if (selectedIndex > 1)
        setSelectedFileIndex (selectedIndex - 1);
    else
        setSelectedFileIndex (nextId - 1);
}

//==============================================================================
void TalvorOptionMenuTree::mouseDown (const juce::MouseEvent&)
{
    showRootMenu ([this] (int result)
                  { handleMenuResult (result); });
}

void TalvorOptionMenuTree::showRootMenu (std::function<void (int)> chosen)
{
    createMenuTree();

    if (menus.isEmpty() || menuCount <= 0)
        return;

    // The pop-up window keeps its own copy of the items, so a rebuild while
    // it is open cannot leave it pointing at freed menus. The label itself
    // may be deleted before the result arrives (editor closed).
    juce::Component::SafePointer<TalvorOptionMenuTree> safeThis (this);

    menus[menuCount - 1]->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                         [safeThis, chosen = std::move (chosen)] (int result)
                                         {
                                             if (safeThis == nullptr)
                                                 return;

                                             chosen (result);

                                             // Without a compositor the menu's picture can stay on
                                             // screen when the choice repaints nothing under it.
                                             if (safeThis != nullptr)
                                                 if (auto* window = safeThis->getTopLevelComponent())
                                                     window->repaint();
                                         });
}

void TalvorOptionMenuTree::handleMenuResult (int result)
{
    // A rebuild while the pop-up was open may have shortened the lists.
    if (result <= 0 || result > filePaths.size())
        return;

    selectedIndex = result;
    selectedFilePath = relativeFormOf (filePaths[result - 1]);

    // Taken now: a listener may rescan before the text is set.
    const auto name = fileNames[result - 1];

    if (selectedFilePath != lastSelectedPath)
    {
        juce::Component::SafePointer<TalvorOptionMenuTree> safeThis (this);
        callChangeListeners();

        if (safeThis == nullptr)
            return;

        lastSelectedPath = selectedFilePath;
        setText (name, juce::dontSendNotification);
    }
    else
    {
        setText (name, juce::sendNotification);
    }
}

const juce::PopupMenu* TalvorOptionMenuTree::getRootMenu() const
{
    return menuCount > 0 && menuCount <= menus.size() ? menus[menuCount - 1] : nullptr;
}

juce::File TalvorOptionMenuTree::rootFolder() const
{
    return folderFromPath (directoryPath);
}

juce::String TalvorOptionMenuTree::relativeFormOf (const juce::String& fullPath) const
{
    return PresetPath::belowFolder (fullPath.replace (directoryPath, {}).substring (1));
}

//==============================================================================
bool TalvorOptionMenuTree::createMenuTree()
{
    bool found = false;
    createSubMenu (directoryPath, true, found);
    return found;
}

int TalvorOptionMenuTree::createSubMenu (juce::String folder, bool isRoot, bool& found)
{
    const auto dir = folderFromPath (folder);

    if (isRoot)
    {
        filePaths.clear();
        fileNames.clear();
        menuCount = 0;
        nextId = 1;

        scanRoot = dir == juce::File() ? juce::File() : PathContainment::resolve (dir);
        walkDepth = 0;
        walkVisited.clear();

        int numFolders = 0;

        if (recursive && scanRoot != juce::File())
        {
            std::set<juce::String> visited{scanRoot.getFullPathName()};
            numFolders = countFolders (dir, 0, visited);
        }

        menus.clear();

        for (int i = 0; i <= numFolders; ++i)
            menus.add (new juce::PopupMenu());

        walkVisited.insert (scanRoot.getFullPathName());
    }

    juce::Array<juce::File> subFolders;
    juce::Array<int> subMenuIndices;

    if (recursive && scanRoot != juce::File())
    {
        subFolders = subFoldersToWalk (dir, walkDepth, walkVisited);

        ++walkDepth;

        for (const auto& sub : subFolders)
            subMenuIndices.add (createSubMenu (sub.getFullPathName(), false, found));

        --walkDepth;
    }

    auto& menu = menuBeingFilled();

    for (int i = 0; i < subFolders.size(); ++i)
        menu.addSubMenu (subFolders[i].getFileName(), *menus[subMenuIndices[i]], true);

    if (scanRoot != juce::File())
    {
        const auto selected = rootFolder().getChildFile (selectedFilePath).getFullPathName();

        for (const auto& file : filesToList (dir))
        {
            const int id = nextId;
            const auto path = file.getFullPathName();
            const bool match = path == selected;

            if (match)
            {
                found = true;
                selectedIndex = id;
            }

            menu.addItem (id, file.getFileName(), true, match);
            filePaths.add (path);
            fileNames.add (file.getFileNameWithoutExtension());
            ++nextId;
        }
    }

    const int index = menuCount;
    ++menuCount;
    return index;
}

juce::PopupMenu& TalvorOptionMenuTree::menuBeingFilled()
{
    while (menus.size() <= menuCount)
        menus.add (new juce::PopupMenu());

    return *menus[menuCount];
}

//==============================================================================
juce::Array<juce::File> TalvorOptionMenuTree::listEntries (const juce::File& folder, int whatToLookFor, const juce::String& pattern) const
{
    // Unreadable or vanished folders simply list nothing.
    auto entries = folder.findChildFiles (whatToLookFor, false, pattern, juce::File::FollowSymlinks::no);
    NaturalNameOrder order;
    entries.sort (order, true);
    return entries;
}

juce::Array<juce::File> TalvorOptionMenuTree::subFoldersToWalk (const juce::File& folder, int depth, std::set<juce::String>& visited) const
{
    juce::Array<juce::File> result;

    if (depth >= maxFolderDepth)
        return result;

    for (const auto& sub : listEntries (folder, juce::File::findDirectories, "*"))
    {
        // Folders are remembered by their real paths. A link is walked only
        // when it leads to a folder inside the tree that this scan has not
        // walked yet: links back into the tree cannot make the scan endless,
        // and links out of it would list presets that are never read.
        const auto real = PathContainment::resolve (sub);

        if (real == juce::File() || ! real.isAChildOf (scanRoot))
            continue;

        const bool isNew = visited.insert (real.getFullPathName()).second;

        if (isNew || ! sub.isSymbolicLink())
            result.add (sub);
    }

    return result;
}

juce::Array<juce::File> TalvorOptionMenuTree::filesToList (const juce::File& folder) const
{
    juce::Array<juce::File> result;

    for (const auto& file : listEntries (folder, juce::File::findFiles, fileExtension))
    {
        if (file.isSymbolicLink())
        {
            const auto target = PathContainment::resolve (file);

            if (target == juce::File() || ! target.isAChildOf (scanRoot))
                continue;
        }

        result.add (file);
    }

    return result;
}

int TalvorOptionMenuTree::countFolders (const juce::File& folder, int depth, std::set<juce::String>& visited) const
{
    int count = 0;

    for (const auto& sub : subFoldersToWalk (folder, depth, visited))
        count += 1 + countFolders (sub, depth + 1, visited);

    return count;
}
