import type { generationZh } from './zh';

// The model picker and the poster chat: English texts.
export const generationEn: Record<keyof typeof generationZh, string> = {
  defaultModel: 'Use defaults',
  textModel: 'Text',
  imageModel: 'Image',
  videoModel: 'Video',
  generating: 'Generating...',
  posterTitle: 'AI Poster Studio',
  posterPlaceholder: "Describe your poster idea... e.g. 'A summer sale poster for ice cream, 20% off'",
  posterSend: 'Send',
  posterSave: 'Save',
  posterSaved: 'Saved!',
  posterRegenerate: 'Regenerate',
  posterEdit: 'Edit',
  posterNewChat: 'New Chat',
  openDebugLog: 'Open debug log',
};
