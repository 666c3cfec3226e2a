import { describe, expect, it } from 'vitest';
import type { MediaItem, OutlineData } from '../../../shared/workflow_snapshot';
import { articlePublishText } from './publish_text';

const OUTLINE: OutlineData = {
  illustrations: [{ index: 1 }, { index: '2', marker: '{{TS_IMG_2}}' }, {}, { index: 7, marker: '[[图七]]' }],
};

describe('articlePublishText', () => {
  it.each([
    {
      label: 'a finished illustration becomes an image at every place of its marker',
      text: 'a {{TS_IMG_1}} b {{TS_IMG_1}}',
      items: [{ id: '1', status: 'completed', url: 'asset://localhost/%2Fi.png' }],
      want: 'a <img src="asset://localhost/%2Fi.png" alt="正文插图 1" /> b <img src="asset://localhost/%2Fi.png" alt="正文插图 1" />',
    },
    {
      label: 'a double quote in the address is written as an entity',
      text: '{{TS_IMG_2}}',
      items: [{ id: '2', status: 'completed', url: 'https://a.example/x" onerror="y$&' }],
      want: '<img src="https://a.example/x&quot; onerror=&quot;y$&" alt="正文插图 2" />',
    },
    {
      label: 'failed, generating and url-less illustrations leave no trace, nor do stray markers',
      text: 'a\n\n{{TS_IMG_1}}\n\n{{TS_IMG_2}}\n\n{{TS_IMG_3}}\n\n{{TS_IMG_9}}\n\nb',
      items: [
        { id: '1', status: 'failed' },
        { id: '2', status: 'generating' },
        { id: '3', status: 'completed' },
      ],
      want: 'a\n\nb',
    },
    {
      label: 'an illustration without an index is numbered by its position, an own marker is used',
      text: '{{TS_IMG_3}}|[[图七]]',
      items: [
        { id: '3', status: 'completed', url: 'https://a.example/3.png' },
        { id: '7', status: 'pending' },
      ],
      want: '<img src="https://a.example/3.png" alt="正文插图 3" />|',
    },
  ] as { label: string; text: string; items: MediaItem[]; want: string }[])('$label', ({ text, items, want }) => {
    expect(articlePublishText(text, OUTLINE, items, 'article')).toBe(want);
  });

  it('leaves the text of other content types as it is', () => {
    expect(articlePublishText('{{TS_IMG_1}}\n\n\n\nx', OUTLINE, [], 'image')).toBe('{{TS_IMG_1}}\n\n\n\nx');
  });
});
