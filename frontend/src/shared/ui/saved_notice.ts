import { create } from 'zustand';

export interface SavedNotice {
  // The saved files' paths, in the order they were saved.
  paths: string[];
}

// The last save into the download folder, which the frame shows with a way
// to the files; any screen announces its saves here.
export const useSavedNotice = create<{ notice: SavedNotice | null }>(() => ({ notice: null }));

export function announceSaved(paths: string[]): void {
  if (paths.length > 0) useSavedNotice.setState({ notice: { paths } });
}

export function dismissSaved(): void {
  useSavedNotice.setState({ notice: null });
}
