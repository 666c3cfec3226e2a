import { create } from 'zustand';

interface HistoryChanges {
  // Counts the changes of the creation records; lists that show records
  // reload when it moves.
  version: number;
  historyChanged(): void;
}

export const useHistoryStore = create<HistoryChanges>()((set) => ({
  version: 0,
  historyChanged: () => set((state) => ({ version: state.version + 1 })),
}));
